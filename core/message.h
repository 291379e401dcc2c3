#pragma once
// KFX_Message: a named message from a sender, optionally addressed to one
// sender identifier (0: anybody), with two payload values.
//
// Send delivers it at once, on the calling thread, to the receivers that the
// program's switchboard matches (it lives on the sender's stack). Post hands
// a heap-allocated message to the main window's queue (the window recorded
// by KFX_SetMessageWindow, platform/message_post.h) as window message
// kWindowMessage; whoever handles it calls Release, which frees the payload
// as flagged (std::free: flagged payloads must come from malloc) and deletes
// the message when its delete-after-handling flag is set. A refused post
// leaves the message with its caller.
//
// The sender and name texts are not copied: they must outlive the message
// (string literals).
//
// KFX_MessageReceiverInterface: what an object implements to receive
// messages. A receiver registers with the switchboard (usually in its
// constructor) and must unregister all its records before it goes.

#include <cstdint>

class KFX_MessageSwitchboard;

class KFX_Message {
 public:
  static constexpr unsigned kWindowMessage = 1024 + 20;

  KFX_Message(const char* sender = "Unknown", const char* name = "Unknown") : sender(sender), name(name) {}
  KFX_Message(const KFX_Message&) = delete;
  KFX_Message& operator=(const KFX_Message&) = delete;
  virtual ~KFX_Message() = default;

  // Delivers through the program's switchboard, inside a task tracker scope
  // named after the message when the tracker logs switchboard messages.
  bool Send();
  // The same through the given switchboard.
  bool SendThrough(KFX_MessageSwitchboard& switchboard);
  // Stores the payload and the delete flag, marks the message posted and
  // queues it for the main window. False (posted flag cleared) when refused.
  bool Post(void* data1, intptr_t data2, bool deleteAfterHandling);
  void SetFreeFlags(bool freeData1, bool freeData2) {
    this->freeData1 = freeData1;
    this->freeData2 = freeData2;
  }
  // Called by the handler of a posted message when done with it; the
  // message may be gone afterwards.
  void Release();

  bool posted = false;
  const char* sender;
  int32_t destination = 0;
  const char* name;
  int32_t nameId = 0;  // assigned by the switchboard on first delivery
  void* data1 = nullptr;
  intptr_t data2 = 0;  // a size, a number or a second pointer
  bool deleteAfterHandling = true;
  bool freeData1 = false;
  bool freeData2 = false;
};

class KFX_MessageReceiverInterface {
 public:
  explicit KFX_MessageReceiverInterface(const char* name = "Uknown Receiver") : receiverName(name) {}
  virtual ~KFX_MessageReceiverInterface() = default;
  // `userValue` is the value given when registering.
  virtual void OnMessage(KFX_Message* message, intptr_t userValue) = 0;

  const char* receiverName;
};
