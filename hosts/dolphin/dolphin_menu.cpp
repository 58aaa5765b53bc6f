#include "dolphin_menu.h"

#include <QActionEvent>
#include <QApplication>
#include <QFile>
#include <QPointer>

namespace vantorel::dolphin {
namespace {

constexpr const char* kService = "org.vantorel.Menus";
// Where the importer keeps an action's DBusMenu id.
constexpr const char* kIdProperty = "_dbusmenu_id";

// The keys held at the click that chose, as Qt read them with it: a busy Dolphin handles the
// click after the keys may already be up.
uint32_t HeldModifiers() {
  Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
  uint32_t bits = 0;
  // As the desktop reads keys: Ctrl (or Super, Qt's Meta) is Command, Alt is Option.
  if (held & (Qt::ControlModifier | Qt::MetaModifier)) bits |= hosts::kCommand;
  if (held & Qt::ShiftModifier) bits |= hosts::kShift;
  if (held & Qt::AltModifier) bits |= hosts::kOption;
  return bits;
}

}  // namespace

MenuImporter::MenuImporter(hosts::MenuClient* client, const QString& menuPath, QObject* parent)
    : DBusMenuImporter(kService, menuPath, ASYNCHRONOUS, parent),
      client_(client),
      menuPath_(menuPath.toStdString()) {}

QMenu* MenuImporter::createMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->installEventFilter(this);
  return menu;
}

// The service names icons by file (x-vantorel-icon-file) and sends their bytes too; a name
// that is a file is loaded from it.
QIcon MenuImporter::iconForName(const QString& name) {
  if (QFile::exists(name)) return QIcon(name);
  return QIcon::fromTheme(name);
}

// The importer ties each action's signal to a click of its own, which carries no modifiers, and
// does so only after adding the action to its menu. Once it has (the next turn of the loop, before
// any click can reach the action), that tie is replaced by one that sends the keys held.
bool MenuImporter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ActionAdded) {
    QPointer<QAction> action = static_cast<QActionEvent*>(event)->action();
    if (!action->menu())
      QMetaObject::invokeMethod(
          this,
          [this, action] {
            if (!action || action->menu()) return;
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &MenuImporter::Chosen, Qt::UniqueConnection);
          },
          Qt::QueuedConnection);
  }
  return DBusMenuImporter::eventFilter(watched, event);
}

void MenuImporter::Chosen() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  bool ok = false;
  int id = action->property(kIdProperty).toInt(&ok);
  if (ok) client_->Choose(menuPath_, id, HeldModifiers());
}

}  // namespace vantorel::dolphin
