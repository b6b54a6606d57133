// Program start: the remembered answers of the commands are part of the
// state that every case starts from, and the first offers are "n".
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/reset.h"
#include "state/state.h"

TEST(StateReset, RememberedAnswersStartAgain) {
  answers.xans = "y";
  answers.yans = "Y";
  reset_program_state();
  EXPECT_EQ(answers.xans.view(), " ");
  EXPECT_EQ(answers.yans.view(), " ");
  answers_init();
  EXPECT_EQ(answers.xans.view(), "n");
  EXPECT_EQ(answers.yans.view(), "n");
  reset_program_state();
}
