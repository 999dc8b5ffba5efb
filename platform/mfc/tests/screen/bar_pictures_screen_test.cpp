// At the usual scale tool-bar buttons show their pictures pixel for pixel,
// a drop-down button's arrow is five pixels wide and a combo box's text
// lies inside its field: what a screen of twice the resolution enlarges
// stays as it was here.
#include <gtest/gtest.h>

#include "bar_pictures.h"
#include "screen_fixture.h"

namespace {

using zkscreen::Desktop;

TEST_F(Desktop, ToolBarPicturesArrowsAndComboTextAreAsDrawnAtTheUsualScale) { zkbars::CheckBarPictures(1); }

}  // namespace
