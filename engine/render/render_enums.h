// Small enumerations the renderer's front end hands to the back end. Their values are the
// back end's own numbers; the front end only stores and forwards them.
#pragma once

enum ESourceBlend : int {};
enum EZCmpFunc : int {};
enum EFillMode : int {};
enum EMultiTextureBlend : int {};
// An engine texture stage, 0 to 35.
enum ETextureStage : int {};

// How a zoom value becomes the horizontal and vertical projection scales.
enum EZoomMethod : int {
    eZoomAuto = 0,      // keeps a 4:3 window's vertical field on wider windows
    eZoomFixWidth = 1,  // the zoom is the horizontal scale
    eZoomFixHeight = 2, // the zoom is the vertical scale
};
