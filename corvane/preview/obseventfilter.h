#pragma once

// An event filter that hands every event it sees to one function.

#include <QObject>

#include <functional>

class OBSEventFilter : public QObject {
    Q_OBJECT

public:
    using EventFilterFunc = std::function<bool(QObject *obj, QEvent *event)>;

    explicit OBSEventFilter(EventFilterFunc filter, QObject *parent = nullptr)
        : QObject(parent), filter(std::move(filter))
    {
    }

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        return filter(obj, event);
    }

private:
    EventFilterFunc filter;
};
