#pragma once
// The one registered implementation of an interface that a lower layer declares and a higher layer
// provides (a service locator): the board declares what it asks of the sounds, the higher layer
// registers the object that answers. Reads as none until registered and after Clear; an
// implementation that can go away unregisters itself (Unregister leaves a newer registration alone).
//
//   struct BoardServices { virtual void PlaySound(const std::string&) = 0; ... };
//   Service<BoardServices>::Register(&realServices);       // scene set-up or main()
//   if (auto* s = Service<BoardServices>::Get()) s->PlaySound("tap");
namespace sw {

template <class Interface>
class Service {
 public:
  static Interface* Get() { return current_; }
  static void Register(Interface* impl) { current_ = impl; }
  static void Unregister(const Interface* impl) {
    if (current_ == impl) current_ = nullptr;
  }
  static void Clear() { current_ = nullptr; }

 private:
  static inline Interface* current_ = nullptr;
};

}  // namespace sw
