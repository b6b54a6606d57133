/*
 * Tests the bit rule on fixed words, then runs the built program through a shell pipe and compares
 * its exit status with the processor query made here.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdlib>
#include <cstdio>

#include "fpucheck/math_chip.h"
#include "pc/equipment.h"

TEST(Fpucheck, RuleLooksAtBitOneOnly) {
  struct { unsigned word; int expect; } cases[] = {
      {0x0002, 1}, {0x0000, 0}, {0xFFFD, 0}, {0xFFFF, 1}};
  for (auto c : cases) EXPECT_EQ(math_chip(static_cast<std::uint16_t>(c.word)), c.expect) << c.word;
}

TEST(Fpucheck, ProgramPrintsNothingAndReportsThisMachine) {
  // Stderr is joined to the pipe, so the empty-output check covers both streams.
  std::string cmd = std::string(FPUCHECK_BIN) + " ignored args 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t k = fread(buf, 1, sizeof buf, p)) out.append(buf, k);
  int st = pclose(p);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(out, "");
  EXPECT_EQ(WEXITSTATUS(st), pc::cpu_reports_fpu() ? 1 : 0);
  // Every x86-64 processor has its FPU on the chip.
#if defined(__x86_64__)
  EXPECT_EQ(WEXITSTATUS(st), 1);
#endif
}
