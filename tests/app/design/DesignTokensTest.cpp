#include <gtest/gtest.h>

#include "app/design/DT.h"
#include "app/design/ModelBlurbs.h"

using namespace kelmora;

TEST(DesignTokens, Placeholder) { EXPECT_TRUE(modelBlurb(u"dev"_qs).has_value()); }
