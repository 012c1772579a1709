#pragma once

class QLayout;

// Removes every item of layout and deletes its widgets, for lists that are
// built anew.
void clearLayout(QLayout *layout);
