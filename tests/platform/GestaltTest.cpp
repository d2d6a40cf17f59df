/*
 * Checks that the processor query reports SSE until the testing override hides it, and that an
 * unknown selector or a null answer pointer gets its own error code.
 */
#include "Gestalt.h"

#include <gtest/gtest.h>

TEST(Gestalt, ReportsSSEOnThisProcessorAndCanBeToldOtherwise) {
  SInt32 features = 0;
  ASSERT_EQ(noErr, Gestalt(gestaltX86Features, &features));
  EXPECT_NE(0, features & (1 << gestaltX86HasSSE));  // every x86-64 has SSE
  GestaltForceNoSSEForTesting(true);
  ASSERT_EQ(noErr, Gestalt(gestaltX86Features, &features));
  EXPECT_EQ(0, features & (1 << gestaltX86HasSSE));
  // The override outlives this test unless it is taken back.
  GestaltForceNoSSEForTesting(false);
}

TEST(Gestalt, UnknownSelectorAndNullAnswerAreRefused) {
  SInt32 features = 0;
  EXPECT_EQ(gestaltUndefSelectorErr, Gestalt(FourCharCode("none"), &features));
  EXPECT_EQ(paramErr, Gestalt(gestaltX86Features, nullptr));
  EXPECT_EQ(0x78383666u, gestaltX86Features);
}
