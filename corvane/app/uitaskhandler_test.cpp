/*
 * Tests uiTaskHandler against a live HxApp. A worker thread hands recordTask over, and the main
 * thread, which is the application thread, pumps events so the task can run there. Each TaskRecord
 * notes whether the task ran and on which thread.
 */
#include "uitaskhandler.h"

#include "hxapp.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Written on the application thread and read from the worker or the main thread, so both fields
// are atomic.
struct TaskRecord {
    std::atomic<bool> ran{false};
    std::atomic<QThread *> thread{nullptr};
};

void recordTask(void *param)
{
    auto *record = static_cast<TaskRecord *>(param);
    record->thread = QThread::currentThread();
    record->ran = true;
}

// Runs the application's events until done holds.
void processUntil(const std::atomic<bool> &done)
{
    // Pumps events for at most 10 ms per pass, so a flag set by a task or a worker is seen soon;
    // it never returns while done stays false.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class UiTaskHandlerTest : public ::testing::Test {
protected:
    // argc, name and argv are declared before app, so they exist when HxApp is built from them and
    // they outlive it.
    UiTaskHandlerTest() : app(argc, argv, nullptr)
    {
        qRegisterMetaType<VoidFunc>("VoidFunc");
    }

    int argc = 1;
    char name[8] = "corvane";
    char *argv[2] = {name, nullptr};
    HxApp app;
};

} // namespace

// libobs hands tasks over from its own threads; they must run on the
// application thread, and a caller that waits must find them finished.
TEST_F(UiTaskHandlerTest, WaitingCallerOnAnotherThreadBlocksUntilTheTaskRan)
{
    TaskRecord record;
    std::atomic<bool> ranBeforeReturn{false};
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        uiTaskHandler(recordTask, &record, true);
        ranBeforeReturn = record.ran.load();
        done = true;
    });
    // Without pumping here the worker would block forever, since the task can only run on this
    // thread.
    processUntil(done);
    worker.join();

    EXPECT_TRUE(ranBeforeReturn);
    EXPECT_EQ(record.thread.load(), app.thread());
}

TEST_F(UiTaskHandlerTest, NonWaitingCallerReturnsAndTheTaskRunsLater)
{
    TaskRecord record;
    std::thread worker([&]() { uiTaskHandler(recordTask, &record, false); });
    // Joined before any event is processed, so the task cannot yet have run on the application
    // thread.
    worker.join();
    EXPECT_FALSE(record.ran) << "ran on the caller's thread";

    processUntil(record.ran);
    EXPECT_EQ(record.thread.load(), app.thread());
}

TEST_F(UiTaskHandlerTest, WaitingCallerOnTheApplicationThreadRunsDirectly)
{
    TaskRecord record;
    // No events are pumped here, so ran being true shows that the task ran inside the call.
    uiTaskHandler(recordTask, &record, true);
    EXPECT_TRUE(record.ran);
}
