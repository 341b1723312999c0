// Frame drawing: world sprites, particles and the on-screen canvas.
#include "app/Renderer.h"

#include "core/Ui.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

namespace paw::app {

namespace {

Uint8 toByte(float v) {
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

void setTint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, toByte(c.r), toByte(c.g), toByte(c.b));
    SDL_SetTextureAlphaMod(t, toByte(c.a));
}

ShapeArt shapeArtOf(SpriteShape s) {
    switch (s) {
    case SpriteShape::RoundRect:
        return ShapeArt::RoundRect;
    case SpriteShape::Ellipse:
        return ShapeArt::Ellipse;
    default:
        return ShapeArt::Rect;
    }
}

constexpr Color kMissingArt{1, 0, 1, 1};
constexpr float kPi = 3.14159265f;

} // namespace

Renderer::Renderer(SDL_Renderer* renderer, std::string artDir)
    : renderer_(renderer), art_(renderer, std::move(artDir)), text_(renderer) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SDL_Point Renderer::outputSize() const {
    SDL_Point p{0, 0};
    SDL_GetRendererOutputSize(renderer_, &p.x, &p.y);
    return p;
}

Color Renderer::greyed(Color c) {
    float luma = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    float grey = 0.55f + 0.35f * luma;
    return {grey, grey, grey, c.a * 0.6f};
}

SDL_FRect Renderer::placed(const ArtTexture& tex, SDL_FPoint centre, float w, float h) {
    if (!tex.exact) return {centre.x - w / 2, centre.y - h / 2, w, h};
    // Whole pixels, texture size: a straight copy with no resampling.
    float tw = float(tex.width), th = float(tex.height);
    return {std::round(centre.x - tw / 2), std::round(centre.y - th / 2), tw, th};
}

void Renderer::drawQuad(SDL_Renderer* renderer, SDL_Texture* tex, SDL_FPoint c, float w, float h,
                        float angle, bool flipH, bool flipV, Color tint) {
    // A turned or mirrored sprite is two textured triangles: every renderer, the software
    // one included, draws these directly, without turning a copy of the texture first.
    float rad = angle * kPi / 180.0f, cs = std::cos(rad), sn = std::sin(rad);
    SDL_Color vc{toByte(tint.r), toByte(tint.g), toByte(tint.b), toByte(tint.a)};
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0] * w, y = corners[i][1] * h;
        float u = corners[i][0] + 0.5f, t = corners[i][1] + 0.5f;
        v[i] = {{c.x + x * cs - y * sn, c.y + x * sn + y * cs},
                vc,
                {flipH ? 1 - u : u, flipV ? 1 - t : t}};
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(renderer, tex, v, 4, indices, 6);
}

Renderer::Stats Renderer::draw(World& world) {
    auto start = std::chrono::steady_clock::now();
    Stats stats;
    SDL_Point size = outputSize();
    View view = View::of(world, size.x, size.y);

    const Camera* cam = world.mainCamera();
    Color bg = cam ? cam->backgroundColor : Camera{}.backgroundColor;
    SDL_SetRenderDrawColor(renderer_, toByte(bg.r), toByte(bg.g), toByte(bg.b), 255);
    SDL_RenderClear(renderer_);

    for (const DrawItem& item : buildDrawList(world))
        drawSprite(*item.renderer, item.pose, view, stats);
    stats.particles = particles_.draw(renderer_, art_, world, view);
    drawControls(world, stats);

    art_.endFrame();
    text_.endFrame();
    reportErrors(world);
    stats.drawMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return stats;
}

void Renderer::drawSprite(const SpriteRenderer& r, const Pose& pose, const View& view,
                          Stats& stats) {
    bool hasArt = !r.sprite.empty();
    std::optional<Vec2> artSize = hasArt ? art_.artSize(r.sprite) : std::nullopt;
    Vec2 size = r.size;
    Vec2 fallback = artSize.value_or(Vec2{1, 1});
    if (size.x <= 0) size.x = fallback.x;
    if (size.y <= 0) size.y = fallback.y;

    float w = size.x * std::fabs(pose.scale.x) * view.pixelsPerUnit;
    float h = size.y * std::fabs(pose.scale.y) * view.pixelsPerUnit;
    if (w < 0.25f || h < 0.25f || r.color.a <= 0) return;
    SDL_FPoint centre = view.toScreen(pose.position.xy());
    // Off screen whatever the rotation: skip before the texture is even looked up, so
    // art that is never seen is never rasterised.
    float reach = 0.5f * std::sqrt(w * w + h * h);
    if (centre.x + reach < 0 || centre.y + reach < 0 || centre.x - reach > view.width ||
        centre.y - reach > view.height) {
        ++stats.culled;
        return;
    }

    bool flipH = r.flipX != (pose.scale.x < 0), flipV = r.flipY != (pose.scale.y < 0);
    // Counter-clockwise in the world (y up) is clockwise-negative for SDL (y down).
    float angle = -std::fmod(pose.rotation, 360.0f);
    bool upright = angle == 0 && !flipH && !flipV;

    if (!upright && artSize && art_.prefersTurnedArt()) {
        if (ArtTexture t = art_.turned(r.sprite, w, h, {angle, flipH, flipV})) {
            setTint(t.texture, r.color);
            SDL_FRect dst = placed(t, centre, w, h);
            SDL_RenderCopyF(renderer_, t.texture, nullptr, &dst);
            ++stats.sprites;
            return;
        }
    }

    ArtTexture tex;
    Color tint = r.color;
    if (hasArt) {
        if (artSize) tex = art_.sprite(r.sprite, w, h);
        if (!tex) {
            tex = art_.shape(ShapeArt::Rect, w, h);
            tint = kMissingArt;
        }
    } else {
        tex = art_.shape(shapeArtOf(r.shape), w, h);
    }
    if (!tex) return;
    if (upright) {
        setTint(tex.texture, tint);
        SDL_FRect dst = placed(tex, centre, w, h);
        SDL_RenderCopyF(renderer_, tex.texture, nullptr, &dst);
    } else {
        drawQuad(renderer_, tex.texture, centre, w, h, angle, flipH, flipV, tint);
    }
    ++stats.sprites;
}

void Renderer::drawImage(const ArtTexture& art, const SDL_FRect& rect, Color color, FillMethod fill,
                         float amount) {
    SDL_Texture* tex = art.texture;
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (fill == FillMethod::None || amount >= 1) {
        setTint(tex, color);
        SDL_FRect dst = placed(art, {rect.x + rect.w / 2, rect.y + rect.h / 2}, rect.w, rect.h);
        SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
        return;
    }
    if (amount <= 0) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    if (fill == FillMethod::Horizontal) {
        // Filled from the left edge.
        SDL_Rect src{0, 0, std::max(1, int(std::lround(tw * amount))), th};
        SDL_FRect dst{rect.x, rect.y, rect.w * float(src.w) / float(tw), rect.h};
        setTint(tex, color);
        SDL_RenderCopyF(renderer_, tex, &src, &dst);
        return;
    }
    // Radial: a wedge from 12 o'clock, clockwise, as a fan through the rectangle's edge.
    float hw = rect.w / 2, hh = rect.h / 2;
    SDL_FPoint c{rect.x + hw, rect.y + hh};
    float end = amount * 2 * kPi;
    float corner = std::atan2(hw, hh);
    std::vector<float> angles{0};
    for (float a : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
        if (a < end) angles.push_back(a);
    angles.push_back(end);
    SDL_Color vc{toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
    auto vertex = [&](SDL_FPoint p) {
        // SDL refuses texture coordinates even a rounding error outside 0..1.
        return SDL_Vertex{p,
                          vc,
                          {std::clamp((p.x - rect.x) / rect.w, 0.0f, 1.0f),
                           std::clamp((p.y - rect.y) / rect.h, 0.0f, 1.0f)}};
    };
    std::vector<SDL_Vertex> v{vertex(c)};
    for (float a : angles) {
        float dx = std::sin(a), dy = -std::cos(a);
        float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f,
                           std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
        v.push_back(vertex({c.x + dx * t, c.y + dy * t}));
    }
    std::vector<int> indices;
    for (size_t i = 1; i + 1 < v.size(); ++i)
        indices.insert(indices.end(), {0, int(i), int(i + 1)});
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(renderer_, tex, v.data(), int(v.size()), indices.data(),
                       int(indices.size()));
}

void Renderer::drawControls(World& world, Stats& stats) {
    SDL_Point size = outputSize();
    Vec2 resolution{float(size.x), float(size.y)};
    float scale = resolution.y / UiRect::kReferenceHeight;
    for (SceneObject* o : world.objects()) {
        if (!o->activeInHierarchy() || o->destroyed()) continue;
        const UiRect* ui = o->get<UiRect>();
        if (!ui || !ui->enabled()) continue;
        const Image* image = o->get<Image>();
        const Text* text = o->get<Text>();
        if (image && !image->enabled()) image = nullptr;
        if (text && !text->enabled()) text = nullptr;
        if (!image && !text) continue;

        UiRect::Rect r = ui->screenRect(resolution);
        SDL_FRect rect{r.min.x, resolution.y - r.max.y, r.max.x - r.min.x, r.max.y - r.min.y};
        // A button's look covers its own object and the controls inside it.
        const Button* button = nullptr;
        for (const SceneObject* p = o; p && !button; p = p->parent())
            if (const Button* b = p->get<Button>(); b && b->enabled() && p->get<UiRect>())
                button = b;
        float shrink = 1, shade = 1;
        bool grey = false;
        if (button) {
            grey = !button->interactable;
            if (button->pressed && button->interactable) {
                shrink = 0.94f;
                shade = 0.78f;
            }
        }
        if (shrink != 1) {
            UiRect::Rect br = button->object().get<UiRect>()->screenRect(resolution);
            SDL_FPoint bc{(br.min.x + br.max.x) / 2, resolution.y - (br.min.y + br.max.y) / 2};
            rect = {bc.x + (rect.x - bc.x) * shrink, bc.y + (rect.y - bc.y) * shrink,
                    rect.w * shrink, rect.h * shrink};
        }
        auto look = [&](Color c) {
            if (grey) return greyed(c);
            return Color{c.r * shade, c.g * shade, c.b * shade, c.a};
        };

        if (image && rect.w >= 0.5f && rect.h >= 0.5f) {
            Color color = look(image->color);
            ArtTexture tex;
            if (!image->sprite.empty() && art_.artSize(image->sprite))
                tex = art_.sprite(image->sprite, rect.w, rect.h);
            if (!image->sprite.empty() && !tex) color = kMissingArt;
            if (!tex)
                tex = art_.shape(image->sprite.empty() ? ShapeArt::RoundRect : ShapeArt::Rect,
                                 rect.w, rect.h);
            if (tex) drawImage(tex, rect, color, image->fillMethod, image->fillAmount);
            ++stats.controls;
        }
        if (text && !text->text.empty()) {
            int px = int(std::lround(text->fontSize * scale * shrink));
            TextCache::Line line = text_.text(text->text, px, std::max(0, int(rect.w)));
            if (line.texture) {
                setTint(line.texture, look(text->color));
                SDL_FRect dst{rect.x + (rect.w - line.width) / 2,
                              rect.y + (rect.h - line.height) / 2, float(line.width),
                              float(line.height)};
                SDL_RenderCopyF(renderer_, line.texture, nullptr, &dst);
                ++stats.controls;
            }
        }
    }
}

void Renderer::reportErrors(World& world) {
    auto report = [&](std::vector<std::string> errors) {
        for (std::string& e : errors) {
            if (!world.log().echo) std::cerr << "pawhouse: " << e << '\n';
            world.log().writeOnce("frontend:" + e, e);
        }
    };
    report(art_.takeErrors());
    report(text_.takeErrors());
}

} // namespace paw::app
