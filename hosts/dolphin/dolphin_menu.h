// The menu service's menu as Qt menus, imported through DBusMenu as the person points: Qt
// tells before a submenu shows, so each is filled only then, as the service is designed for.
// A choice is sent with the modifier keys held (the importer's own would carry none).
#pragma once

#include <dbusmenuimporter.h>

#include <QAction>
#include <QMenu>
#include <QString>

#include "menu_client.h"

namespace vantorel::dolphin {

class MenuImporter : public DBusMenuImporter {
  Q_OBJECT
 public:
  // Imports the open menu at `menuPath` of `client`'s service.
  MenuImporter(vantorel::hosts::MenuClient* client, const QString& menuPath, QObject* parent);

 protected:
  QMenu* createMenu(QWidget* parent) override;
  QIcon iconForName(const QString& name) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Sends the choice of the action that signalled, with the keys held.
  void Chosen();

  vantorel::hosts::MenuClient* client_;
  std::string menuPath_;
};

}  // namespace vantorel::dolphin
