// The script enumerations of the tagged text (ETextAlignX, ETextAlignY), exported at start-up.
#pragma once

class TaggedTextGlobals {
  public:
    static void initClass();
};
