/*
 * Checks that a scene can be built and creates an object.
 */
#include <gtest/gtest.h>
#include "engine/core/Scene.h"
TEST(Smoke, Builds) { updraft::Scene s; EXPECT_NE(s.CreateObject("a"), nullptr); }
