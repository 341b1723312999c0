// The notice panel: a short message across the top of the screen for a few seconds. A
// keep-alive singleton made on first use: a plain panel with a line of text.
#pragma once

#include "core/Behaviour.h"

#include <mutex>
#include <string>

namespace paw {

class Image;
class Text;

class Notification : public Behaviour {
    PAW_COMPONENT(Notification)
  public:
    static inline Notification* instance = nullptr;
    static inline std::mutex SyncRoot;
    static constexpr float DisplaySeconds = 2.0f;
    Ref<SceneObject> obj; // the panel
    Ref<Image> image;     // its background
    Ref<Text> text;
    Color primaryColor{1.0f, 0.95f, 0.75f, 1};

    static Notification& Instance(World& world);
    // Shows s on bgColor for the given seconds; a newer notice replaces one still showing.
    void Show(const std::string& s, Color bgColor, float seconds);
    void awake() override;
    void onDestroy() override;

  private:
    Sequence ShowFor(float seconds);
};

} // namespace paw
