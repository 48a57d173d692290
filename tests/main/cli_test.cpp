#include <gtest/gtest.h>

#include "main/cli.hpp"

TEST(Cli, UnknownSubcommandReturnsUsage) {
  auto r = cli::run({"help"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), cli::USAGE);
  EXPECT_TRUE(r.error().starts_with("usage: velmora [digitize <image> <out>"));
  EXPECT_NE(r.error().back(), '\n');
}
