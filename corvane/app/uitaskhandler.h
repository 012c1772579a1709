#pragma once

// Runs libobs's user-interface tasks on the application thread.

#include <Qt>

// How a task reaches the application thread: without waiting, queued or
// direct as Qt decides; when the caller waits, direct on the application
// thread and blocking-queued from any other thread.
Qt::ConnectionType uiTaskConnection(bool wait, bool onApplicationThread);

// Registered with obs_set_ui_task_handler once libobs runs.
void uiTaskHandler(void (*task)(void *), void *param, bool wait);
