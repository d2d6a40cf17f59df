// Every image the editor names is compiled in, with the frame counts and
// frame sizes its controls expect, and fits the places the pages give it.
#include <gtest/gtest.h>

#include "CBitmap.h"
#include "EditorImages.h"
#include "ImageIds.h"

namespace {

using namespace VSTGUI;
namespace ids = Quenvale::Images;

struct Size {
  int w, h;
};

Size SizeOf(int id) {
  auto* image = new CBitmap(CResourceDescription(id));
  Size const s{int(image->getWidth()), int(image->getHeight())};
  image->forget();
  return s;
}

class EditorImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CBitmap::setResourceFolder("");  // the compiled images only
    Quenvale::Images::InstallEditorImages();
    CBitmap::setResourceFolder("");
  }
};

TEST_F(EditorImages, EveryIdentifierIsCompiledIn) {
  for (int id : {10015, 10016, 10017, 10018, 10019, 10023, 10024, 10025, 10026, 10027, 10028, 10100, 10101,
                 10102, 10103, 10105, 10106, 10109, 10110, 10111, 10112, 10113, 10114, 10116, 10117, 10118,
                 10119, 10120, 10121, 10122, 10123, 10124, 10128, 10200, 10201, 10203, 10204, 10205}) {
    unsigned char const* data = nullptr;
    std::size_t size = 0;
    EXPECT_TRUE(Quenvale::Images::GetCompiledImage(id, &data, &size)) << id;
    Size const s = SizeOf(id);
    EXPECT_GT(s.w, 0) << id;
    EXPECT_GT(s.h, 0) << id;
  }
  unsigned char const* data = nullptr;
  std::size_t size = 0;
  EXPECT_FALSE(Quenvale::Images::GetCompiledImage(10104, &data, &size));
}

TEST_F(EditorImages, FilmStripsHoldTheirFrames) {
  struct Strip {
    int id, width, frameHeight, frames;
  };
  for (Strip s : {Strip{ids::kRatioKnobStrip, 30, 30, 61}, Strip{ids::kInputMeterStrip, -1, 93, 73},
                  Strip{ids::kOutputMeterStrip, -1, 93, 73}}) {
    Size const size = SizeOf(s.id);
    if (s.width > 0) {
      EXPECT_EQ(s.width, size.w) << s.id;
    }
    EXPECT_EQ(s.frameHeight * s.frames, size.h) << s.id;
  }
  EXPECT_EQ(0, SizeOf(ids::kRoomTypePictures).h % 13);
  EXPECT_EQ(0, SizeOf(ids::kEntryWheel).h % 24);
  EXPECT_GE(SizeOf(ids::kEntryWheel).h / 24, 2);
}

TEST_F(EditorImages, ButtonsHoldTwoFramesOfTheirPlace) {
  struct Button {
    int id, frameW, frameH;  // -1: left to the image
  };
  for (Button b : {Button{ids::kMainPageButton, 55, 16}, Button{ids::kMainPageButtonActive, 55, 16},
                   Button{ids::kSetupPageButton, 55, 16}, Button{ids::kSetupPageButtonActive, 55, 16},
                   Button{ids::kBitDepth32, 20, 16}, Button{ids::kBitDepth64, 20, 16},
                   Button{ids::kQualityButton, 48, 47}, Button{ids::kPrevRoomTypeButton, 17, 15},
                   Button{ids::kNextRoomTypeButton, 13, 15}, Button{ids::kUserFolderButton, 28, 24},
                   Button{ids::kOnOffSwitch, 19, 18}, Button{ids::kRadioButton, 13, 13},
                   Button{ids::kLinkImage, 147, 13}, Button{ids::kEntryDefaultButton, 94, 32},
                   Button{ids::kEntryMaximumButton, 94, 32}, Button{ids::kEntryMinimumButton, 94, 32},
                   Button{ids::kPrevPresetButton, -1, -1}, Button{ids::kNextPresetButton, -1, -1},
                   Button{ids::kQuickSaveClean, -1, -1}, Button{ids::kQuickSaveDirty, -1, -1},
                   Button{ids::kCutRollOffMarks, -1, -1}}) {
    Size const s = SizeOf(b.id);
    EXPECT_EQ(0, s.h % 2) << b.id;
    if (b.frameW > 0) {
      EXPECT_EQ(b.frameW, s.w) << b.id;
    }
    if (b.frameH > 0) {
      EXPECT_EQ(2 * b.frameH, s.h) << b.id;
    }
  }
  EXPECT_EQ(SizeOf(ids::kQuickSaveClean).w, SizeOf(ids::kQuickSaveDirty).w);
  EXPECT_EQ(SizeOf(ids::kQuickSaveClean).h, SizeOf(ids::kQuickSaveDirty).h);
}

TEST_F(EditorImages, KnobsAndTheirHandle) {
  for (int id : {ids::kDryKnobEnabled, ids::kDryKnobDisabled, ids::kWetKnobEnabled, ids::kWetKnobDisabled}) {
    EXPECT_EQ(54, SizeOf(id).w) << id;
    EXPECT_EQ(54, SizeOf(id).h) << id;
  }
  // The handle circles at 9 pixels from the centre of both knob sizes; it
  // must stay small enough to stay on the knob.
  EXPECT_LE(SizeOf(ids::kKnobHandle).w, 10);
}

TEST_F(EditorImages, ImagesFitThePlacesThePagesGiveThem) {
  Size const page = SizeOf(ids::kMainBackground);
  Size const setup = SizeOf(ids::kSetupBackground);
  EXPECT_EQ(page.w, setup.w);
  EXPECT_EQ(page.h, setup.h);
  EXPECT_GE(page.w, 756);  // the notice line's right edge
  EXPECT_GE(page.h, 460);
  // Top row: previous preset at 259, quick save at 279, name at 298, next at 508, bit depth at 540.
  EXPECT_LE(259 + SizeOf(ids::kPrevPresetButton).w, 279);
  EXPECT_LE(279 + SizeOf(ids::kQuickSaveClean).w, 298);
  EXPECT_LE(508 + SizeOf(ids::kNextPresetButton).w, 540);
  EXPECT_LE(4 + SizeOf(ids::kPrevPresetButton).h / 2, 28);
  // Meters side by side at 31 and 77; sliders 168 long; the room picture
  // between the decay slider and the room-type menu, left of the reverb display.
  EXPECT_LE(31 + SizeOf(ids::kInputMeterStrip).w, 77);
  EXPECT_LT(SizeOf(ids::kSliderHandle).w, 168);
  EXPECT_GE(SizeOf(ids::kSliderHandle).h, 12);  // the value text sits on it
  Size const room = SizeOf(ids::kRoomTypePictures);
  EXPECT_LE(318 + room.w, 403);
  EXPECT_LE(88 + room.h / 13, 153);
  // The cut fader reaches one handle beyond 692 inside the page.
  EXPECT_LE(692 + SizeOf(ids::kCutHandle).w, page.w);
  // The entry panel holds its controls (right edge 295, bottom 140).
  Size const panel = SizeOf(ids::kEntryPanelBackground);
  EXPECT_GE(panel.w, 295);
  EXPECT_GE(panel.h, 140);
  EXPECT_EQ(120, SizeOf(ids::kEntryWheel).w);
}

}  // namespace
