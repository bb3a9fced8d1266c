; The scenery tower's own script. The tower plays by itself under a sky of five layers (a dome, a
; star field, a sun, a drifting cloud and a far rock), beside a potted ficus whose stem and leaves
; sway on their cloth springs in a wind box, a second one toppled on the seabed in its rag-doll
; and a third that the current drags along the seabed by its pot. At play start the script hides
; the cloud, turns the sky a little, lets lightning flash and marks the ficus for ten seconds with
; a ring, a line up from it and its name; two seconds later it shows the cloud again, pushes the
; ficus with a gusty wind of its own and lets the current take the third.
    .extern N idle "void idle()"
    .extern N print "void debugPrint(String)"
    .extern N find "@CActor findActorByName(string)"
    .extern D sky "@CSkyBox gSkyBox"
    .extern N showLayer "void CSkyBox::showLayer{@CSkyBox}(int,bool)"
    .extern N lightning "void CSkyBox::setLightning{@CSkyBox}(float,float,float)"
    .extern N skyAngle "void setSkyboxAngle(float,float,float,bool)"
    .extern N maxWind "void CBoneSimActorBase::setMaxWind{@CBoneSimActorBase}(vector)"
    .extern N minWind "void CBoneSimActorBase::setMinWind{@CBoneSimActorBase}(vector)"
    .extern N follow "void CBoneSimActorBase::followCameraPath{@CBoneSimActorBase}(int)"
    .extern D tools "CEditorTools editorTools"
    .extern N markSphere "void CEditorTools::queueSphere{@CEditorTools}(Vector,float,String,int,int,int,int,int)"
    .extern N markLine "void CEditorTools::queueLine{@CEditorTools}(Vector,Vector,String,int,int,int,int,int)"
    .extern N markText "void CEditorTools::queueText3D{@CEditorTools}(String,Vector,String,int,int,int,int,int)"
    .string started "SampleScenery: play starts"
    .string won "SampleScenery: the tower is won"
    .string cloudHidden "SampleScenery: the cloud is hidden and lightning flashes"
    .string cloudShown "SampleScenery: the cloud is back and the wind gusts"
    .string plantName "Ficus"
    .string drifterName "Drifter"
    .string ringName "ficus ring"
    .string lineName "ficus line"
    .string labelName "ficus label"
    .string markLabel "Ficus"
    .global playing 4
    .global frame 4
    .global plant 4
    .global drifter 4
    .func main "void main()"
    waiting:
        call #idle
        jeqi waiting, @playing, zero
        addi @frame, @frame, one
        jnei waiting, @frame, #120
        ; the cloud (layer 3) back, and a gusty wind on the ficus
        mov [16], @sky
        mov [20], #3
        mov [24], one
        call #showLayer, zero, #16
        mov [16], @plant
        mov [20], #f:6
        mov [24], zero
        mov [28], #f:3
        call #maxWind, zero, #16
        mov [16], @plant
        mov [20], #f:-2
        mov [24], zero
        mov [28], #f:-1
        call #minWind, zero, #16
        ; the current drags the third ficus by its pot (rag-doll bone 0) along its path
        mov [16], @drifter
        mov [20], zero
        call #follow, zero, #16
        cstr [48]
        movs [48], @cloudShown
        call #print, zero, #48
    over:
        call #idle
        jeqi over, zero, zero
    .func playStarts "void SampleScenery_playStarts(@VelbinTower)"
        ; the strings lie above the argument blocks the calls below write
        cstr [44]
        movs [44], @plantName
        call #find, zero, #40
        mov @plant, [40]
        movs [44], @drifterName
        call #find, zero, #40
        mov @drifter, [40]
        cstr [48]
        movs [48], @started
        call #print, zero, #48
        ; the cloud hidden, the sky turned (pitch, bank, heading in degrees, eased), a flash
        mov [16], @sky
        mov [20], #3
        mov [24], zero
        call #showLayer, zero, #16
        mov [16], #f:4
        mov [20], #f:0
        mov [24], #f:25
        mov [28], zero
        call #skyAngle, zero, #16
        mov [16], @sky
        mov [20], #f:0.1
        mov [24], #f:0.2
        mov [28], #f:0.4
        call #lightning, zero, #16
        movs [48], @cloudHidden
        call #print, zero, #48
        ; the marks, named apart (a mark of a name taken replaces it), each call's block apart so
        ; that its strings stay whole until the end
        lea [64], @tools
        mov [68], #f:-3.5
        mov [72], #f:-14.6
        mov [76], #f:-10
        mov [80], #f:0.5
        cstr [84]
        movs [84], @ringName
        mov [88], #600
        mov [92], #L:160
        mov [96], #L:80
        mov [100], #L:255
        mov [104], #L:200
        call #markSphere, zero, #64
        lea [112], @tools
        mov [116], #f:-3.5
        mov [120], #f:-14
        mov [124], #f:-10
        mov [128], #f:-3.5
        mov [132], #f:-11.5
        mov [136], #f:-10
        cstr [140]
        movs [140], @lineName
        mov [144], #600
        mov [148], #L:255
        mov [152], #L:255
        mov [156], #L:255
        mov [160], #L:255
        call #markLine, zero, #112
        lea [168], @tools
        cstr [172]
        movs [172], @markLabel
        mov [176], #f:-3.5
        mov [180], #f:-11
        mov [184], #f:-10
        cstr [188]
        movs [188], @labelName
        mov [192], #600
        mov [196], #L:255
        mov [200], #L:40
        mov [204], #L:255
        mov [208], #L:220
        call #markText, zero, #168
        mov @playing, one
        ret
    .func levelWon "void SampleScenery_won(@VelbinTower)"
        cstr [16]
        movs [16], @won
        call #print, zero, #16
        ret
