#pragma once

class QLayout;
class QWidget;

// Removes every item of layout and deletes its widgets, for lists that are
// built anew.
void clearLayout(QLayout *layout);

// Puts widget where placeholder stands in its parent's layout (with the
// same place, stretch and alignment) and deletes the placeholder.
void replacePlaceholder(QWidget *placeholder, QWidget *widget);
