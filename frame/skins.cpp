/*
 * Switches the frame between nine built-in skins or a caller's colour and saves the choice to the
 * INI file. ApplySkin changes the skin record shared through the frame state and then repaints,
 * while SaveSkin writes the number and colour found in that same record.
 */
#include "frame/frame_state.h"
#include "frame/pictures.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text.h"

namespace {

struct BuiltInSkin {
  COLORREF back_colour;
};

// Skins 1 to 9; skin 1 shows its colour, the others their header picture.
constexpr BuiltInSkin kSkins[9] = {{0xDEA64D}, {0xDCB36A}, {0x2BB06F}, {0xD7A162}, {0xDD9B59},
                                   {0x7C5810}, {0x7E7B75}, {0x30507F}, {0xA786F8}};

}  // namespace

void DefaultHandler() {}
void DefaultTabHandler(int /*tab_index*/) {}

Text RemoveSpaces(const Text& text) { return TextReplaceAll(text, " ", ""); }

Text ConfigPath() { return ProgramDirectory() + "/Config.ini"; }

void ApplySkin(OptionalArg<int> skin, OptionalArg<COLORREF> colour) {
  SkinRecord& current = Fg().CurrentSkin;
  if (colour.given) {
    current.ColorOnly = 1;
    current.BackColor = colour.value;
  }
  // An omitted skin counts as 0 and ends in the last branch, which keeps the BackColor set above
  // or left from before. Skins 1 to 9 overwrite a given colour with their own.
  const int number = skin.Or(0);
  if (number == 1) {
    current.ColorOnly = 1;
    current.BackColor = kSkins[0].back_colour;
  } else if (number >= 2 && number <= 9) {
    current.Picture.LoadFromBytes(HeaderPictureBytes(number));
    // The table counts from zero, so skin 9 reads kSkins[8].
    current.BackColor = kSkins[number - 1].back_colour;
    current.ColorOnly = 0;
  } else {
    current.ColorOnly = 1;
  }
  current.TextColor = (number == 2 || number == 9) ? 0x000000 : 0xFFFFFF;
  current.Number = number;
  RepaintFrame();
}

void SkinFrame::SaveSkin() {
  if (SkinFrameState == nullptr) return;
  WriteIniText(ConfigPath(), "Skin", "BackGround", IntToText(Fg().CurrentSkin.Number));
  WriteIniText(ConfigPath(), "Skin", "BackColor", IntToText(Fg().CurrentSkin.BackColor));
}
