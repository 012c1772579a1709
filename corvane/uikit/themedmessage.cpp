/*
 * Shows a MessageRequest modally in an Hx2MessageBox: the cancel button appears only for
 * questions, non-empty button texts replace the defaults, and true means accepted.
 */
#include "themedmessage.h"

#include "hx2messagebox.h"

#include <QPushButton>

bool showThemedMessage(const MessageRequest &request)
{
    Hx2MessageBox box(request.title, request.text, request.icon, request.parent);
    box.cancelButton()->setVisible(request.question);
    if (!request.acceptText.isEmpty())
        box.enterButton()->setText(request.acceptText);
    if (!request.rejectText.isEmpty())
        box.cancelButton()->setText(request.rejectText);
    return box.exec() == QDialog::Accepted;
}
