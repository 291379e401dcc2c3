/*
 * Delivers messages synchronously: SendThrough passes the message to Dispatch, which calls
 * OnMessage on the matching records before it returns. Names are compared as integers, since
 * Register and Dispatch both turn them into identifiers through GetMessageId. Receivers may change
 * the record list during a delivery, so Unregister only clears a record's receiver, and Purge
 * erases cleared records once no dispatch is running.
 */
#include "core/message_switchboard.h"

#include <algorithm>

#include "core/task_tracker.h"

KFX_MessageSwitchboard& KFX_ProgramSwitchboard() {
  static KFX_MessageSwitchboard switchboard;
  return switchboard;
}

bool KFX_Message::Send() { return SendThrough(KFX_ProgramSwitchboard()); }

bool KFX_Message::SendThrough(KFX_MessageSwitchboard& switchboard) {
  KFX_DebugTaskTracker& tracker = TheDebugTaskTracker();
  if (tracker.IsEnabled() && tracker.LogsSwitchboardMessages()) {
    KFX_TaskScope scope(name ? name : "", tracker);
    return switchboard.Dispatch(this);
  }
  return switchboard.Dispatch(this);
}

// Takes index 0, so the first real name gets identifier 1.
KFX_MessageSwitchboard::KFX_MessageSwitchboard() { names_.emplace_back("AllMessages"); }

bool KFX_MessageSwitchboard::Register(KFX_MessageReceiverInterface* receiver, intptr_t userValue,
                                      const char* messageName, int32_t destination) {
  if (!receiver) return false;
  records_.push_back(std::make_unique<MessageReceiverData>(
      MessageReceiverData{receiver, GetMessageId(messageName), destination, userValue}));
  return true;
}

bool KFX_MessageSwitchboard::Unregister(KFX_MessageReceiverInterface* receiver, const char* messageName) {
  int32_t id = messageName ? GetMessageId(messageName) : 0;
  for (auto& record : records_) {
    if (record->receiver == receiver && (!messageName || record->nameId == id)) record->receiver = nullptr;
  }
  if (dispatchDepth_ == 0) Purge();
  return true;
}

int32_t KFX_MessageSwitchboard::GetMessageId(const char* name) {
  if (!name) return 0;
  for (std::size_t i = 1; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int32_t>(i);
  }
  names_.emplace_back(name);
  return static_cast<int32_t>(names_.size() - 1);
}

bool KFX_MessageSwitchboard::Dispatch(KFX_Message* message) {
  if (!message) return false;
  if (message->nameId == 0) message->nameId = GetMessageId(message->name);
  ++dispatchDepth_;
  // Records registered during the delivery are not part of it.
  const std::size_t count = records_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The record lives on the heap, so this reference stays valid when a registration inside
    // OnMessage makes the vector reallocate.
    const MessageReceiverData& r = *records_[i];
    if (!r.receiver) continue;
    // A record for destination 5 gets messages sent to 5 but not those sent to 0; a record for 0
    // gets both.
    if ((r.nameId == message->nameId || r.nameId == 0) &&
        (r.destination == message->destination || r.destination == 0)) {
      r.receiver->OnMessage(message, r.userValue);
    }
  }
  // A receiver may send from OnMessage. The inner dispatch then goes from depth 2 to 1 and must
  // not erase records, since the outer loop still relies on their positions.
  if (--dispatchDepth_ == 0) Purge();
  return true;
}

void KFX_MessageSwitchboard::Purge() {
  records_.erase(std::remove_if(records_.begin(), records_.end(), [](const auto& r) { return !r->receiver; }),
                 records_.end());
}
