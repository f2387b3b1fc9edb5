// app_test.h: the real App on a home of its own, made afresh for each test and drawn without a
// display; and the same with the test game's files where no search looks for them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "env_var.h"
#include "start.h"
#include "temp_home.h"

struct AppTest : testing::Test {
  TempHome home;
  std::unique_ptr<App> a;

  void SetUp() override {
    gfx::input() = {};
    auto made = newApp();
    ASSERT_TRUE(made) << made.error().text;
    a = std::move(*made);
  }
  void TearDown() override { gfx::input() = {}; }

  // One frame at `scale`; its hits become the ones that presses are tested against.
  std::unique_ptr<gfx::Image> draw(double scale = 1) {
    gfx::input().scale = scale;
    auto [w, h] = a->Layout(900, 580);
    auto img = std::make_unique<gfx::Image>(w, h);
    a->Draw(*img);
    return img;
  }
};

// The test game's files in ~/Games/Test Verge, which no search finds, for a stand-in folder dialog
// (put in `bin`, first on PATH) or the test itself to name.
struct GameAppTest : AppTest {
  std::filesystem::path bin = home / "bin";
  EnvVar path{"PATH", bin.string() + ":/usr/bin:/bin"};
  std::filesystem::path game = home / "Games" / "Test Verge";

  void SetUp() override {
    std::filesystem::create_directories(bin);
    home.write("Games/Test Verge/disc.iso");
    home.write("Games/Test Verge/patch.exe");
    AppTest::SetUp();
  }
};
