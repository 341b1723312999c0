/*
 * Gives the runtime's components the text names by which reflection reaches their settings and
 * operations, and puts those components in a type registry. A reflect function passes its
 * Reflector a string with a member pointer or an accessor pair, and registerCoreTypes names the
 * types to add. Content sets fields through reflection, so changing a string here breaks files
 * that spell the old name, while renaming only the C++ member does not.
 */
#include "CoreTypes.h"

#include "Animation.h"
#include "Media.h"
#include "Physics.h"
#include "Rendering.h"
#include "Ui.h"
#include "ViewportAnchor.h"

#include <span>

namespace paw {

// The unnamed pointer parameter is never read; its type alone selects the overload. The array is
// static because the returned span only points at it, and a plain local would be gone on return.
std::span<const char* const> enumNames(BodyType*) {
    static constexpr const char* names[] = {"dynamic", "kinematic", "static"};
    return names;
}
std::span<const char* const> enumNames(SpriteShape*) {
    static constexpr const char* names[] = {"none", "rect", "roundrect", "ellipse"};
    return names;
}
std::span<const char* const> enumNames(FillMethod*) {
    static constexpr const char* names[] = {"none", "horizontal", "radial"};
    return names;
}

void Rigidbody2D::reflect(Reflector<Rigidbody2D>& r) {
    r.field("bodyType", &Rigidbody2D::bodyType);
    r.field("simulated", &Rigidbody2D::simulated);
    r.field("gravityScale", &Rigidbody2D::gravityScale);
    r.field("velocity", &Rigidbody2D::velocity);
}

// A template because Reflector<BoxCollider2D> and Reflector<CircleCollider2D> are unrelated types,
// though the members belong to the shared base Collider2D. Size and radius stay out, so that each
// shape exposes only its own: a circle offers radius and no size, a box the reverse.
template <class T> static void reflectCollider(Reflector<T>& r) {
    r.field("isTrigger", &Collider2D::isTrigger);
    r.field("offset", &Collider2D::offset);
}
void BoxCollider2D::reflect(Reflector<BoxCollider2D>& r) {
    reflectCollider(r);
    r.field("size", &Collider2D::size);
}
void CircleCollider2D::reflect(Reflector<CircleCollider2D>& r) {
    reflectCollider(r);
    r.field("radius", &Collider2D::radius);
}
void CapsuleCollider2D::reflect(Reflector<CapsuleCollider2D>& r) {
    reflectCollider(r);
    r.field("size", &Collider2D::size);
}

template <class T> static void reflectSortable(Reflector<T>& r) {
    // Goes through a getter and a setter instead of a member pointer, so assigning the name runs
    // setSortingLayerName; sortingOrder is written directly.
    r.property("sortingLayerName", &Sortable::sortingLayerName, &Sortable::setSortingLayerName);
    r.field("sortingOrder", &Sortable::sortingOrder);
}
void SpriteRenderer::reflect(Reflector<SpriteRenderer>& r) {
    reflectSortable(r);
    r.field("sprite", &SpriteRenderer::sprite);
    r.field("size", &SpriteRenderer::size);
    r.field("color", &SpriteRenderer::color);
    r.field("flipX", &SpriteRenderer::flipX);
    r.field("flipY", &SpriteRenderer::flipY);
    r.field("shape", &SpriteRenderer::shape);
}
void SortingGroup::reflect(Reflector<SortingGroup>& r) {
    reflectSortable(r);
}

void Camera::reflect(Reflector<Camera>& r) {
    r.field("orthographicSize", &Camera::orthographicSize);
    r.field("backgroundColor", &Camera::backgroundColor);
}

void AudioSource::reflect(Reflector<AudioSource>& r) {
    r.field("clip", &AudioSource::clip);
    r.field("volume", &AudioSource::volume);
    r.field("loop", &AudioSource::loop);
    // Operations are registered apart from fields: they name member functions to run, not values
    // to store.
    r.op("Play", &AudioSource::Play);
    r.op("Pause", &AudioSource::Pause);
    r.op("Stop", &AudioSource::Stop);
}

void ParticleSystem::reflect(Reflector<ParticleSystem>& r) {
    r.field("effect", &ParticleSystem::effect);
    r.op("Play", &ParticleSystem::Play);
    r.op("Stop", &ParticleSystem::Stop);
}

void UiRect::reflect(Reflector<UiRect>& r) {
    r.field("anchor", &UiRect::anchor);
    r.field("offset", &UiRect::offset);
    r.field("size", &UiRect::size);
    r.field("raycastTarget", &UiRect::raycastTarget);
    r.field("sortingOrder", &UiRect::sortingOrder);
}
void Button::reflect(Reflector<Button>& r) {
    r.field("interactable", &Button::interactable);
    r.field("onPress", &Button::onPress);
}
void Text::reflect(Reflector<Text>& r) {
    r.field("text", &Text::text);
    r.field("fontSize", &Text::fontSize);
    r.field("color", &Text::color);
}
void Image::reflect(Reflector<Image>& r) {
    r.field("sprite", &Image::sprite);
    r.field("color", &Image::color);
    r.field("fillMethod", &Image::fillMethod);
    r.field("fillAmount", &Image::fillAmount);
}

// Reflecting a type does not register it: a new component needs its own line here as well as a
// reflect function.
void registerCoreTypes(TypeRegistry& registry) {
    registry.add<Rigidbody2D>();
    registry.add<BoxCollider2D>();
    registry.add<CircleCollider2D>();
    registry.add<CapsuleCollider2D>();
    registry.add<SpriteRenderer>();
    registry.add<SortingGroup>();
    registry.add<Camera>();
    registry.add<AudioSource>();
    registry.add<ParticleSystem>();
    registry.add<UiRect>();
    registry.add<Button>();
    registry.add<Text>();
    registry.add<Image>();
    registry.add<ViewportAnchor>();
    registry.add<Animator>();
}

} // namespace paw
