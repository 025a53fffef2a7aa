#pragma once

#include <string>

#include <QString>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "editor/Korvel1View.h"
#include "gesture/Korvel1Doc.h"
#include "support/AppHarness.h"
#include "support/TempDir.h"

namespace korvel::test {

/// The program started with its first gesture form open: the frame, its view and its document.
struct Editor {
    AppHarness h;
    CChildFrame* frame = nullptr;
    CKorvel1View* view = nullptr;
    CKorvel1Doc* doc = nullptr;
    Editor() {
        EXPECT_TRUE(h.Start());
        frame = h.app().MainFrame()->CurrentFrame();
        view = frame->View();
        doc = frame->Document();
    }
    /// The path of the test fixture @p name, as the form's pickers take it.
    static std::filesystem::path Fixture(const std::string& name) { return FixturePath(name); }
};

} // namespace korvel::test
