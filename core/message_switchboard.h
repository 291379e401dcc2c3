#pragma once
// KFX_MessageSwitchboard: routes sent messages to registered receivers.
//
// A receiver registers for a message name (none: every message) and a
// destination (0: any). Message names get identifiers in the order they are
// first seen; identifier 0 ("AllMessages") stands for every message, so the
// name "AllMessages" itself is just another name. Dispatch calls the
// matching receivers in registration order.
//
// The program has one switchboard, KFX_ProgramSwitchboard(), which
// KFX_Message::Send uses and the program services hand out.
//
// Used from one thread (the main thread) only. A receiver may register or
// unregister receivers, itself included, from inside OnMessage: records
// removed then are skipped, records added then receive later messages only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/message.h"

struct MessageReceiverData {
  KFX_MessageReceiverInterface* receiver;  // null once unregistered during a dispatch
  int32_t nameId;
  int32_t destination;
  intptr_t userValue;
};

class KFX_MessageSwitchboard {
 public:
  KFX_MessageSwitchboard();
  KFX_MessageSwitchboard(const KFX_MessageSwitchboard&) = delete;
  KFX_MessageSwitchboard& operator=(const KFX_MessageSwitchboard&) = delete;
  virtual ~KFX_MessageSwitchboard() = default;

  // False only for a missing receiver.
  bool Register(KFX_MessageReceiverInterface* receiver, intptr_t userValue, const char* messageName,
                int32_t destination);
  // Removes the receiver's records for the name, or all of them for none.
  bool Unregister(KFX_MessageReceiverInterface* receiver, const char* messageName);
  // 1, 2, 3, ...
  int32_t NewSenderId() { return ++lastSenderId_; }
  // The name's identifier, added when new; 0 for no name.
  int32_t GetMessageId(const char* name);
  bool Dispatch(KFX_Message* message);

 private:
  void Purge();

  std::vector<std::unique_ptr<MessageReceiverData>> records_;
  std::vector<std::string> names_;
  int32_t lastSenderId_ = 0;
  int dispatchDepth_ = 0;
};

// The program's switchboard (made on first use, lives until the process ends).
KFX_MessageSwitchboard& KFX_ProgramSwitchboard();
