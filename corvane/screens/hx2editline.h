#pragma once

// A numeric field with "-" and "+" buttons (both repeat while held). Every
// change of the value, typed or stepped, is reported once through
// changeValue.

#include <QWidget>

#include <memory>

namespace Ui {
class Hx2EditLineClass;
}

class QIntValidator;
class QLineEdit;

class Hx2EditLine : public QWidget {
    Q_OBJECT

public:
    explicit Hx2EditLine(QWidget *parent = nullptr);
    ~Hx2EditLine() override;

    // Defaults: -9999 ... 65535.
    void setRange(int minimum, int maximum);
    int minimum() const { return low; }
    int maximum() const { return high; }

    // The text read as a decimal integer (0 when it is not one).
    int value() const;
    void setValue(int value);
    QLineEdit *lineEdit() const;

Q_SIGNALS:
    void changeValue(int v);

private:
    void step(int delta);

    std::unique_ptr<Ui::Hx2EditLineClass> ui;
    QIntValidator *validator;
    int low = -9999;
    int high = 65535;
};
