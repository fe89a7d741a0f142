#pragma once

#include "core/IMainWindow.h"

// A main window that is only a widget (the busy cursor's target, the owner of the menu items the
// small windows tick), installed while it lives; the installed window comes back afterwards.
class WidgetWindow : public core::IMainWindow
{
public:
    explicit WidgetWindow(QWidget *widget)
        : widget(widget)
        , m_previous(core::SetWindow(this))
    {
    }
    ~WidgetWindow() override { core::SetWindow(m_previous); }
    WidgetWindow(const WidgetWindow &) = delete;
    WidgetWindow &operator=(const WidgetWindow &) = delete;

    QWidget *Widget() const override { return widget; }

    QWidget *widget;

private:
    core::IMainWindow *m_previous;
};
