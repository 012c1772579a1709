#include "themedmessage.h"

#include "hx2messagebox.h"

#include <QPushButton>

bool showThemedMessage(const MessageRequest &request)
{
    Hx2MessageBox box(request.title, request.text, request.icon, request.parent);
    box.cancelButton()->setVisible(request.question);
    return box.exec() == QDialog::Accepted;
}
