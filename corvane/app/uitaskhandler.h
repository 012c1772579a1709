#pragma once

// Runs libobs's user-interface tasks on the application thread: without
// waiting as Qt decides; a waiting caller on the application thread directly,
// from any other thread blocking until the task ran.
// Registered with obs_set_ui_task_handler once libobs runs.
void uiTaskHandler(void (*task)(void *), void *param, bool wait);
