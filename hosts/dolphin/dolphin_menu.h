// The menu service's menu as Qt menus: the first level read before Dolphin shows its menu, each
// submenu read when Qt says it is about to show (the service fills it then), as the service is
// designed for. A submenu the service cannot answer for at once (it is starting, or busy) is
// read on a thread of its own and filled where it shows: Dolphin never waits on it. Like the other
// file managers' items, each action carries its question and its steps from the top, so its choice
// stands on its own.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>

#include <memory>

#include "menu_client.h"

namespace vantorel::dolphin {

// The keys held now, in the service's bits, as the desktop reads them: Ctrl (or Super, Qt's
// Meta) is Command, Shift, Alt is Option.
uint32_t HeldModifiers();

class ServiceMenu : public QObject {
  Q_OBJECT
 public:
  // The actions of `root`'s items (the menu `client` just opened for `question`), parented to
  // `parent`.
  static QList<QAction*> Actions(hosts::MenuClient* client, const hosts::Question& question,
                                 const hosts::MenuItem& root, QWidget* parent);

 private:
  ServiceMenu(hosts::MenuClient* client, hosts::Question question, std::string service,
              std::string menu, QObject* parent);
  QAction* ActionFor(const hosts::MenuItem& item, std::vector<hosts::Step>& steps, QWidget* parent);
  struct Submenu;
  // Fills the submenu when it is about to show: at once when its service answers within the
  // client's short limit, else from a read in the background, with a dimmed row meanwhile.
  void Fill(const std::shared_ptr<Submenu>& submenu);
  void ReadInBackground(const std::shared_ptr<Submenu>& submenu);
  void AddItems(QMenu* menu, const hosts::MenuItem& item, const std::vector<hosts::Step>& steps);

  hosts::MenuClient* client_;
  hosts::Question question_;
  std::string service_, menu_;  // the process that answered, and the menu's object path
};

}  // namespace vantorel::dolphin
