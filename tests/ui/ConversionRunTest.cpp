// The window's conversion run as a user meets it: the question before a
// source the checks doubt, what was lost after it, and a run that can be
// watched and stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "tests/support/FileHelpers.h"
#include "tests/support/TestApp.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ConverterDlg.h"
#include "ui/Resource.h"

namespace {

// BIG5 中文 and 門; GB2312 中文; both as UTF-8.
const ByteString kBig5Text = "\xa4\xa4\xa4\xe5\xaa\xf9\r\n";
// 中文门 twice in GB2312; the test of doubted sources repeats the line six times.
const ByteString kGbLine = "\xd6\xd0\xce\xc4\xc3\xc5\xd6\xd0\xce\xc4\xc3\xc5\r\n";
const ByteString kUtf8Text = "\xe4\xb8\xad\xe6\x96\x87\xe9\x96\x80\r\n";

// Members are built in the order they are declared and destroyed in reverse, so env, files and
// shell exist before dlg and outlive it.
class ConversionRun : public ::testing::Test {
protected:
    // Chooses `source` and a target that already holds "old", and converts
    // in `direction` through the buttons.
    void Convert(const ByteString& source, ConversionDirection direction = ToSimplified) {
        WriteFile(dir / "in.txt", source);
        // A known old content lets a test tell an untouched target from a rewritten one.
        WriteFile(dir / "out.txt", "old");
        // The answers are given in the order of the clicks below: first the source, then the
        // target.
        files.Answer(dir / "in.txt");
        files.Answer(dir / "out.txt");
        RunModal(dlg, [&] {
            QTest::mouseClick(Control<QPushButton>(dlg, "IDC_BROWSE_SOURCE"), Qt::LeftButton);
            QTest::mouseClick(Control<QPushButton>(dlg, "IDC_BROWSE_TARGET"), Qt::LeftButton);
            dlg.SendCommand(direction == ToSimplified ? IDC_TO_SIMPLIFIED : IDC_TO_TRADITIONAL);
            QTest::mouseClick(Control<QPushButton>(dlg, "IDOK"), Qt::LeftButton);
        });
    }
    std::vector<ByteString> Texts() const { return TextsOf(env.boxes); }

    TestApp env;
    ScriptedFileDialog files;
    RecordingShell shell;
    TempDir dir;
    CConverterDlg dlg;
    // Every list of losses that opens: what it showed, and then closed.
    struct Listed {
        QString title, text;
        bool readOnly = false;
    };
    std::vector<Listed> lists;
    ModalAnswerer listWindows{
        Q("textWindow"), [this](QDialog& window) {
            auto* text = window.findChild<QPlainTextEdit*>(Q("text"));
            Listed seen{window.windowTitle(), {}};
            // If the text field isn't found, the record stays empty and the test's checks fail on
            // it instead of following a null pointer.
            if (text != nullptr) {
                seen.text = text->toPlainText();
                // Read-only alone isn't enough: keyboard selection must be on too, so that a user
                // can copy the list.
                seen.readOnly = text->isReadOnly() &&
                                (text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
            }
            lists.push_back(seen);
            window.accept();
        }};
};

TEST_F(ConversionRun, ASourceTheChecksDoubtIsAskedAboutAndNoLeavesTheTargetAlone) {
    struct Case {
        const char* name;
        ByteString source;
        ConversionDirection direction;
        const char* question;  // a part of it
    };
    const Case cases[] = {
        {"UTF-8 as BIG5", kUtf8Text, ToSimplified, "像是 UTF-8 文本,不是 BIG5。"},
        {"UTF-8 as GB2312", kUtf8Text, ToTraditional, "像是 UTF-8 文本,不是 GB2312。"},
        {"UTF-16", ByteString("\xff\xfe\x2d\x4e", 4), ToSimplified, "UTF-16 的字节顺序标记"},
        {"GB2312 already", kGbLine + kGbLine + kGbLine + kGbLine + kGbLine + kGbLine, ToSimplified,
         "已经是 GB2312 文本"},
        // A byte 0x80 leads no BIG5 pair: the place as the command line gives it.
        {"not clean BIG5", kBig5Text + "ab\x80 z\r\n", ToSimplified,
         "有 1 处不是,在第 2 行第 3 列 (0x80)"},
    };
    for (const Case& c : cases) {
        for (const int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(testing::Message() << c.name << (answer == IDYES ? ", yes" : ", no"));
            // The list of shown boxes grows over the runs; cleared, its first entry is this run's
            // question.
            env.boxes.shown.clear();
            // A source converted anyway may lose characters: their list is not wanted.
            env.boxes.answers = {answer, IDNO};
            Convert(c.source, c.direction);
            ASSERT_FALSE(env.boxes.shown.empty());
            const auto& question = env.boxes.shown[0];
            EXPECT_EQ(question.type, MB_YESNO | MB_ICONQUESTION);
            EXPECT_NE(question.text.find(c.question), ByteString::npos) << question.text;
            EXPECT_TRUE(question.text.ends_with("仍然转换吗? ")) << question.text;
            if (answer == IDNO) {
                EXPECT_EQ(ReadFile(dir / "out.txt"), "old");
                EXPECT_EQ(env.boxes.shown.size(), 1u);
            } else {
                EXPECT_NE(ReadFile(dir / "out.txt"), "old");
                // The second box reports the end of the run. Only its start is compared, since an
                // offer to list losses may follow the fixed text.
                ASSERT_EQ(env.boxes.shown.size(), 2u);
                EXPECT_TRUE(env.boxes.shown[1].text.starts_with(ziqiao::kConvertedText));
            }
            // Both answers must leave no other file, such as a temporary one, next to the target.
            EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"in.txt", "out.txt"}));
        }
    }
}

TEST_F(ConversionRun, CleanTextOfTheSourceSetGoesStraightThrough) {
    Convert(kBig5Text + "plain\tline\n");
    // The tab is widened to eight spaces, the bare line feed becomes CR LF, and one more CR LF
    // closes the file.
    EXPECT_EQ(ReadFile(dir / "out.txt"), "\xd6\xd0\xce\xc4\xc3\xc5\r\nplain        line\r\n\r\n");
    EXPECT_EQ(Texts(), std::vector<ByteString>{ziqiao::kConvertedText});
}

TEST_F(ConversionRun, WhatWasLostIsCountedAndListedInACopyableWindow) {
    // BIG5 暱 (0xBCCA) and 妳 (0xA970) have no GB2312 form here, as the
    // command line's report says too; 中 has.
    const ByteString source = "\xa4\xa4\xbc\xca\r\nab \xa9\x70\n";
    env.boxes.answers = {IDYES};
    QString listed;
    bool readOnly = false;
    ModalAnswerer list(Q("textWindow"), [&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), Q(ziqiao::kLossListCaption));
        auto* text = window.findChild<QPlainTextEdit*>(Q("text"));
        ASSERT_NE(text, nullptr);
        listed = text->toPlainText();
        readOnly =
            text->isReadOnly() && (text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        window.accept();
    });
    Convert(source);
    ASSERT_EQ(env.boxes.shown.size(), 1u);
    EXPECT_EQ(env.boxes.shown[0].type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(env.boxes.shown[0].text,
              ByteString(ziqiao::kConvertedText) +
                  "\n\n 有 2 个字符在目标字符集里没有对应的字,已换成全角空格。\n"
                  " 要看这些字符的清单吗? ");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].title, Q(ziqiao::kLossListCaption));
    EXPECT_TRUE(lists[0].readOnly);
    // Columns count bytes from 1: 中 takes 1 and 2 of the first line, so 暱 is at 3; ab and the
    // space take 1 to 3 of the second, so 妳 is at 4.
    EXPECT_EQ(lists[0].text, Q("第 1 行第 3 列: 暱 0xBCCA\n第 2 行第 4 列: 妳 0xA970\n"));
    // The filler, GB2312's ideographic space, where each one was.
    EXPECT_EQ(ReadFile(dir / "out.txt"), "\xd6\xd0\xa1\xa1\r\nab \xa1\xa1\r\n\r\n");
}

TEST_F(ConversionRun, TheListHoldsTheFirstThousandAndCountsTheRest) {
    ByteString source;
    for (int i = 0; i < 1003; ++i) source += "\xa9\x70";
    env.boxes.answers = {IDNO};  // the list is not wanted this time
    Convert(source);
    EXPECT_TRUE(lists.empty());
    ASSERT_EQ(env.boxes.shown.size(), 1u);
    EXPECT_NE(env.boxes.shown[0].text.find("有 1003 个字符"), ByteString::npos);

    // The list's text is checked on its own: count holds all 1003 losses, while first holds only
    // as many as the list may show.
    ziqiao::Losses losses;
    losses.count = 1003;
    for (unsigned i = 0; i < ziqiao::kLossListLimit; ++i)
        losses.first.push_back({1, 1 + 2 * i, 0xBCCA});
    const ByteString text = ziqiao::LossListText(losses, ToSimplified);
    // 1000 entries and the closing line about the 3 left out make 1001 lines. Entry i stands at
    // column 1 + 2i, so the last, i = 999, is at 1999.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1001);
    EXPECT_TRUE(text.ends_with("第 1 行第 1999 列: 暱 0xBCCA\n还有 3 个没有列出。\n"))
        << text.substr(text.size() - 80);
}

// A source large enough to be read, checked and written in several steps.
ByteString LargeSource() {
    // 25 bytes, so pairs fall on odd and even offsets in turn. The text has no tab, no bare line
    // feed and no character that gets lost, so the output differs from it in length only by the
    // closing CR LF.
    ByteString line = "A\xaa\xf9\xa4\xa4 line of BIG5 text\r\n";
    ByteString text;
    while (text.size() < 9 * 1024 * 1024) text += line;
    // Whole lines only: 377488 of them, 9437200 bytes, just past 9 MiB.
    return text;
}

// Holds the run in its middle until the user has stopped it.
ziqiao::RunProgress::StepHook HoldInTheMiddle(std::atomic<bool>& held) {
    return [&held](const ziqiao::RunProgress& progress) {
        // exchange lets only the first step at or past the half wait; later steps see true and go
        // on.
        if (progress.Fraction() < 0.5 || held.exchange(true)) return;
        // The limit turns a cancel that never arrives into a failed check instead of a hang.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!progress.StopAsked() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
}

// Calls `act` once a progress box of `dialog` shows.
class ProgressWatcher {
public:
    ProgressWatcher(QWidget& dialog, std::function<void(QProgressDialog&)> act) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &dialog, act] {
            auto* box = dialog.findChild<QProgressDialog*>(Q("progressBox"));
            if (box == nullptr || !box->isVisible() || seen) return;
            // Set before act: a click or close inside it can handle events, and the timer must not
            // call act again.
            seen = true;
            act(*box);
        });
        m_timer.start();
    }
    bool seen = false;

private:
    QTimer m_timer;
};

TEST_F(ConversionRun, ALongRunShowsItsProgressAndACancelLeavesTheTargetAsItWas) {
    const ByteString source = LargeSource();
    WriteFile(dir / "in.txt", source);
    WriteFile(dir / "out.txt", "old");
    files.Answer(dir / "in.txt");
    files.Answer(dir / "out.txt");
    std::atomic<bool> held{false};
    dlg.m_onRunStep = HoldInTheMiddle(held);
    int value = -1;
    QString cancelText;
    bool busy = false;
    int boxesDuringRun = -1;
    bool choicesGreyed = false;
    ProgressWatcher watcher(dlg, [&](QProgressDialog& box) {
        value = box.value();
        cancelText = box.findChild<QPushButton*>()->text();
        busy = QApplication::overrideCursor() != nullptr &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // No second run, and no new choice, while this one goes on.
        dlg.SendCommand(IDOK);
        dlg.SendCommand(IDC_BROWSE_SOURCE);
        choicesGreyed = !Control<QWidget>(dlg, "IDC_TO_TRADITIONAL")->isEnabled() &&
                        !Control<QWidget>(dlg, "IDC_BROWSE_TARGET")->isEnabled();
        // Taken after the two commands, so a box either of them raised would be counted.
        boxesDuringRun = static_cast<int>(env.boxes.shown.size());
        QTest::mouseClick(box.findChild<QPushButton*>(), Qt::LeftButton);
    });
    const int result = RunModal(dlg, [&] {
        QTest::mouseClick(Control<QPushButton>(dlg, "IDC_BROWSE_SOURCE"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(dlg, "IDC_BROWSE_TARGET"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(dlg, "IDOK"), Qt::LeftButton);
        // The click on IDOK comes back only when the run is over, so Running is already false
        // here.
        EXPECT_FALSE(dlg.Running());
        EXPECT_TRUE(dlg.isVisible());
    });
    EXPECT_EQ(result, kLeftOpen);
    ASSERT_TRUE(watcher.seen);
    // The hook did reach the middle, so the cancel stopped a run that was still going.
    EXPECT_TRUE(held);
    EXPECT_GT(value, 0);
    EXPECT_LT(value, 1000);
    EXPECT_EQ(cancelText, Q("取消"));
    EXPECT_TRUE(busy);
    EXPECT_EQ(boxesDuringRun, 0);
    EXPECT_TRUE(choicesGreyed);
    EXPECT_TRUE(Control<QWidget>(dlg, "IDC_TO_TRADITIONAL")->isEnabled());
    // A cancel is no error: no box follows it.
    EXPECT_TRUE(env.boxes.shown.empty());
    EXPECT_EQ(ReadFile(dir / "out.txt"), "old");
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"in.txt", "out.txt"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Not stopped, the same run writes it all.
    dlg.m_onRunStep = {};
    files.Answer(dir / "in.txt");
    files.Answer(dir / "out.txt");
    Convert(source);
    // Two bytes more than the source: the CR LF added at the end, 9437202 in all.
    EXPECT_EQ(ReadFile(dir / "out.txt").size(), source.size() + 2);
    EXPECT_EQ(Texts(), std::vector<ByteString>{ziqiao::kConvertedText});
}

TEST_F(ConversionRun, ClosingTheWindowDuringARunStopsItAndThenCloses) {
    WriteFile(dir / "in.txt", LargeSource());
    WriteFile(dir / "out.txt", "old");
    files.Answer(dir / "in.txt");
    files.Answer(dir / "out.txt");
    std::atomic<bool> held{false};
    dlg.m_onRunStep = HoldInTheMiddle(held);
    // Closes the dialog itself, not the progress box, while the hook holds the run.
    ProgressWatcher watcher(dlg, [&](QProgressDialog&) { dlg.close(); });
    const int result = RunModal(dlg, [&] {
        QTest::mouseClick(Control<QPushButton>(dlg, "IDC_BROWSE_SOURCE"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(dlg, "IDC_BROWSE_TARGET"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(dlg, "IDOK"), Qt::LeftButton);
    });
    // The close during the run isn't lost: once the run has stopped, the window ends with
    // IDCANCEL, where a mere cancel of the run left it open.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(watcher.seen);
    EXPECT_TRUE(env.boxes.shown.empty());
    EXPECT_EQ(ReadFile(dir / "out.txt"), "old");
    EXPECT_EQ(dir.Names(), (std::vector<ByteString>{"in.txt", "out.txt"}));
}

}  // namespace
