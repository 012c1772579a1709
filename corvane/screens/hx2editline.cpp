/*
 * A numeric field whose text is the value. The validator holds typed input to the range, the two
 * buttons step by one and stop at the bounds, and every change reaches changeValue. A step writes
 * the text with the line edit's signals blocked and then emits once itself, so each press reports
 * exactly once, even when the value stays the same.
 */
#include "hx2editline.h"
#include "ui_hx2editline.h"

#include <QIntValidator>
#include <QSignalBlocker>

Hx2EditLine::Hx2EditLine(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Hx2EditLineClass>())
{
    ui->setupUi(this);
    // Built with the default bounds; setRange later changes this same validator.
    validator = new QIntValidator(low, high, this);
    ui->valueLineEdit->setValidator(validator);
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui->minusButton),
                                    static_cast<QAbstractButton *>(ui->plusButton)}) {
        // Held down, a button clicks again every 60 ms after 400 ms, and each click is one step.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(60);
    }
    connect(ui->minusButton, &QPushButton::clicked, this, [this] { step(-1); });
    connect(ui->plusButton, &QPushButton::clicked, this, [this] { step(1); });
    // setValue also goes through textChanged, so it reports as well, but only when the text really
    // changes.
    connect(ui->valueLineEdit, &QLineEdit::textChanged, this,
            [this] { Q_EMIT changeValue(value()); });
}

Hx2EditLine::~Hx2EditLine() = default;

void Hx2EditLine::setRange(int minimum, int maximum)
{
    low = minimum;
    high = maximum;
    validator->setRange(low, high);
}

int Hx2EditLine::value() const
{
    return ui->valueLineEdit->text().toInt(nullptr, 10);
}

void Hx2EditLine::setValue(int value)
{
    ui->valueLineEdit->setText(QString::number(value));
}

QLineEdit *Hx2EditLine::lineEdit() const
{
    return ui->valueLineEdit;
}

void Hx2EditLine::step(int delta)
{
    // Example: with range -2 to 3 and value -1, step(-1) gives max(-2, -2) = -2; a second press
    // gives max(-2, -3) = -2 again and is still reported.
    const int next = delta < 0 ? qMax(low, value() + delta) : qMin(high, value() + delta);
    {
        // One report per press, also when the value stays at a bound.
        const QSignalBlocker quiet(ui->valueLineEdit);
        ui->valueLineEdit->setText(QString::number(next));
    }
    Q_EMIT changeValue(next);
}
