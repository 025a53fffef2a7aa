#pragma once

#include <QObject>

class QMenu;

namespace korvel {

/// Answers the mnemonic keys of one owner-drawn popup: a typed letter chooses, at once, the first
/// item whose label carries it (a command runs, a submenu opens); a letter that no label carries
/// does nothing. Other keys, and popups not owner-drawn, keep the menu's own handling. A child of
/// its menu.
class CFlatMenuKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit CFlatMenuKeyFilter(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* m_pMenu;
};

} // namespace korvel
