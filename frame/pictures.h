// The frame's own pictures, PNG bytes held in the program.
#pragma once

#include "platform/runtime/types.h"

enum class FramePicture {
  TabHover, TabSelected,
  CloseNormal, CloseHover, ClosePressed,
  MaxNormal, MaxHover, MaxPressed,
  MinNormal, MinHover, MinPressed,
  MenuNormal, MenuHover, MenuPressed,
  HelpNormal, HelpHover, HelpPressed,
  SkinIcon, SkinHover, SkinPressed, SizeGrip,
  ChooserTabBackground,
  TabSkinsNormal, TabSkinsHover, TabSkinsSelected,
  TabColoursNormal, TabColoursHover, TabColoursSelected,
  ThumbHoverFrame, ThumbSelectedFrame,
  ChooserPanel, ChooserPalette, SwatchHighlight,
};

const ByteSet& PictureBytes(FramePicture picture);
// Skins 2 to 9 have an 840x205 header picture; others give empty bytes.
const ByteSet& HeaderPictureBytes(int skin);
// Thumbnails of skins 1 to 9.
const ByteSet& ThumbnailBytes(int skin);
