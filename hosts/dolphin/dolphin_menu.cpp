/*
 * Turns the menu service's tree into Qt actions for Dolphin. Actions makes one ServiceMenu shared
 * by all top-level actions and asks ActionFor for each item. ActionFor wires a leaf to Choose with
 * its steps from the top, and wires a submenu's aboutToShow to Fill. Fill expands the submenu at
 * once when it can, else ReadInBackground reads it on a detached thread and hands the result back
 * to the main thread, where AddItems builds the children through ActionFor again.
 */
#include "dolphin_menu.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>

#include <thread>

namespace vantorel::dolphin {
namespace {

// DBusMenu's label as Qt's: an underscore marks the mnemonic (Qt's &), two stand for one, and
// an ampersand of the text is written twice.
QString QtLabel(const std::string& label) {
  // Example: "_Open & __x" becomes "&Open && _x": the lone underscore becomes the mnemonic, the
  // ampersand is doubled, and the double underscore is kept as one.
  std::string text;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&') {
      text += "&&";
    } else if (label[i] != '_') {
      text += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '_') {
      text += '_';
      ++i;
    } else {
      text += '&';
    }
  }
  return QString::fromStdString(text);
}

}  // namespace

// A submenu and where it stands: read (filled), being read, or neither (the next showing
// asks again), with the dimmed row that says why it is empty.
struct ServiceMenu::Submenu {
  // Becomes null once Qt deletes the QMenu, which Fill and the background callback check before
  // touching it.
  QPointer<QMenu> menu;
  int32_t id = 0;
  std::vector<hosts::Step> steps;
  // Guards repeated aboutToShow signals: a filled submenu is never read again, and one being read
  // is not asked twice.
  bool filled = false, reading = false;
  QPointer<QAction> note;

  // Replaces any earlier dimmed row, so the submenu shows at most one; callers check that `menu`
  // is still alive before calling.
  void Say(const QString& text) {
    delete note;
    note = menu->addAction(text);
    note->setEnabled(false);
  }
};

uint32_t HeldModifiers() {
  Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  uint32_t bits = 0;
  if (held & (Qt::ControlModifier | Qt::MetaModifier)) bits |= hosts::kCommand;
  if (held & Qt::ShiftModifier) bits |= hosts::kShift;
  if (held & Qt::AltModifier) bits |= hosts::kOption;
  return bits;
}

ServiceMenu::ServiceMenu(hosts::MenuClient* client, hosts::Question question, std::string service,
                         std::string menu, QObject* parent)
    : QObject(parent),
      client_(client),
      question_(std::move(question)),
      service_(std::move(service)),
      menu_(std::move(menu)) {}

// One ServiceMenu serves every top-level action. It starts without a parent and is parented to the
// first action, even a separator, so it is deleted with that action.
QList<QAction*> ServiceMenu::Actions(hosts::MenuClient* client, const hosts::Question& question,
                                     const hosts::MenuItem& root, QWidget* parent) {
  QList<QAction*> actions;
  if (root.children.empty()) return actions;
  // Lives as long as the actions do: the first one holds it.
  std::vector<hosts::Step> steps;
  ServiceMenu* menu = nullptr;
  for (size_t i = 0; i < root.children.size(); ++i) {
    // Steps are 1-based: the third child gets step {3, its plain label}. It is popped after use,
    // so each action sees only its own step.
    steps.push_back({static_cast<uint32_t>(i + 1), hosts::PlainLabel(root.children[i].label)});
    if (!menu) {
      menu = new ServiceMenu(client, question, client->serviceName(), client->menuPath(), nullptr);
    }
    QAction* action = menu->ActionFor(root.children[i], steps, parent);
    if (!menu->parent()) menu->setParent(action);
    actions.append(action);
    steps.pop_back();
  }
  return actions;
}

// `steps` is the caller's working vector, which changes after this returns, so every closure below
// keeps its own copy.
QAction* ServiceMenu::ActionFor(const hosts::MenuItem& item, std::vector<hosts::Step>& steps,
                                QWidget* parent) {
  auto* action = new QAction(parent);
  // Separators and dimmed items get no submenu and no connection.
  if (item.separator) {
    action->setSeparator(true);
    return action;
  }
  action->setText(QtLabel(item.label));
  if (!item.tooltip.empty()) action->setToolTip(QString::fromStdString(item.tooltip));
  if (!item.iconFile.empty() && QFile::exists(QString::fromStdString(item.iconFile)))
    action->setIcon(QIcon(QString::fromStdString(item.iconFile)));
  action->setEnabled(item.enabled);
  if (!item.enabled) return action;
  if (item.submenu) {
    // Owned by `parent` like the action, and also deleted once the action is destroyed.
    auto* submenu = new QMenu(parent);
    action->setMenu(submenu);
    QObject::connect(action, &QObject::destroyed, submenu, &QObject::deleteLater);
    // Shared so the aboutToShow closure and a running background read both keep the state alive,
    // whichever ends last.
    auto state = std::make_shared<Submenu>();
    state->menu = submenu;
    state->id = item.id;
    state->steps = steps;
    // `this` as context drops the connection if the ServiceMenu goes first.
    connect(submenu, &QMenu::aboutToShow, this, [this, state] { Fill(state); });
    // A folder can be chosen itself too: it comes again at the top of its submenu.
    if (item.choosable) {
      auto* self = new QAction(QtLabel(item.label), submenu);
      connect(self, &QAction::triggered, this,
              [this, steps] { client_->Choose(question_, steps, HeldModifiers()); });
      submenu->addAction(self);
      submenu->addSeparator();
    }
    return action;
  }
  // A copy is needed because the caller pops `steps` after this returns.
  std::vector<hosts::Step> path = steps;
  connect(action, &QAction::triggered, this,
          [this, path] { client_->Choose(question_, path, HeldModifiers()); });
  return action;
}

void ServiceMenu::Fill(const std::shared_ptr<Submenu>& submenu) {
  // A submenu whose QMenu is gone, or that is already filled or being read, is left as it is.
  if (submenu->filled || submenu->reading || !submenu->menu) return;
  hosts::MenuItem item;
  if (client_->Expand(service_, menu_, submenu->id, &item)) {
    // Clears the dimmed row left by an earlier failed background read.
    delete submenu->note;
    submenu->filled = true;
    AddItems(submenu->menu, item, submenu->steps);
    return;
  }
  ReadInBackground(submenu);
}

void ServiceMenu::ReadInBackground(const std::shared_ptr<Submenu>& submenu) {
  // Long enough for a service that is being started on a busy machine.
  constexpr int kBackgroundTimeoutMs = 25000;
  // Set before the thread starts, so another aboutToShow during the read does nothing.
  submenu->reading = true;
  submenu->Say(tr("Reading\u2026"));
  // Made here and run here: the thread only hands it the answer.
  auto done = [self = QPointer<ServiceMenu>(this), submenu](bool read, const hosts::MenuItem& item,
                                                            std::string service, std::string menu) {
    // Cleared even when the ServiceMenu or QMenu is gone. After a failed read, `filled` stays
    // false, so the next showing asks again.
    submenu->reading = false;
    if (!self || !submenu->menu) return;
    if (!read) {
      submenu->Say(tr("(The menu service did not answer)"));
      return;
    }
    // The re-asked question may have been answered by another process or path. Later Fill calls on
    // this ServiceMenu use these.
    self->service_ = std::move(service);
    self->menu_ = std::move(menu);
    delete submenu->note;
    submenu->filled = true;
    self->AddItems(submenu->menu, item, submenu->steps);
  };
  // This reference keeps the bus alive until the thread has made its own client, then the thread
  // drops it.
  GDBusConnection* bus = static_cast<GDBusConnection*>(g_object_ref(client_->bus()));
  // Every capture is by value, so the thread never refers to the ServiceMenu or the QMenu.
  std::thread([bus, done = std::move(done), question = question_, service = service_, menu = menu_,
               id = submenu->id, steps = submenu->steps]() mutable {
    hosts::MenuClient reader(bus, kBackgroundTimeoutMs);
    g_object_unref(bus);
    hosts::MenuItem item;
    // The menu's service may have quit since (idle): its question is asked again.
    bool read = reader.Expand(service, menu, id, &item);
    // Only on failure: walks the question's steps from the top in a fresh request.
    if (!read && reader.Expand(question, steps, &item)) {
      read = true;
      service = reader.serviceName();
      menu = reader.menuPath();
    }
    // A queued functor on qApp runs on the application's main thread, where the Qt objects live.
    QMetaObject::invokeMethod(
        qApp,
        [done = std::move(done), read, item = std::move(item), service = std::move(service),
         menu = std::move(menu)]() mutable {
          done(read, item, std::move(service), std::move(menu));
        },
        Qt::QueuedConnection);
  }).detach();
}

void ServiceMenu::AddItems(QMenu* menu, const hosts::MenuItem& item,
                           const std::vector<hosts::Step>& steps) {
  // Extends the submenu's steps: children of [{2,"Tools"}] get [{2,"Tools"},{1,…}],
  // [{2,"Tools"},{2,…}] and so on. This follows a choosable folder's own entry and its separator.
  std::vector<hosts::Step> path = steps;
  for (size_t i = 0; i < item.children.size(); ++i) {
    path.push_back({static_cast<uint32_t>(i + 1), hosts::PlainLabel(item.children[i].label)});
    menu->addAction(ActionFor(item.children[i], path, menu));
    path.pop_back();
  }
}

}  // namespace vantorel::dolphin
