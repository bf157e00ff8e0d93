// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/ui/SceneFile.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__clang__)
// rapidjson's member iterators compare through a template that C++20 also finds with its
// operands reversed; clang calls that ambiguous, though both pick the same comparison.
#pragma clang diagnostic ignored "-Wambiguous-reversed-operator"
#endif

namespace eng {

namespace {

using Value = rapidjson::Value;

// Turns the JSON text of a scene into a SceneDesc, checking it on the way. parseSceneFile builds a
// document from the text, then readNode walks the node tree and readTimeline the optional tracks
// and animations, both resting on the small readers below. The first bad value ends the parse:
// Context carries the caller's error string down, and fail() fills it with a place and a reason
// and returns false, which the callers pass straight up.
struct Context {
    std::string& error;
    bool fail(const std::string& where, const std::string& what) {
        error = where + ": " + what;
        return false;
    }
};

// NaN and infinity fail here, and so does a size of 1e9 or more, so the casts to float that follow
// stay well within range.
bool finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e9; }

// out is written only on success, so a default in it survives a rejected value.
bool readFloat(const Value& v, float& out) {
    if (!v.IsNumber() || !finite(v.GetDouble())) return false;
    out = static_cast<float>(v.GetDouble());
    return true;
}

// A number in points, or a string "N%" in percent of the parent.
bool readCoordinate(const Value& v, float& out, bool& percent) {
    percent = false;
    if (v.IsNumber()) return readFloat(v, out);
    if (!v.IsString()) return false;
    const char* s = v.GetString();
    char* end = nullptr;
    const double value = std::strtod(s, &end);
    // The rest of the string must be exactly one percent sign: "50%" gives 0.5, while "50", "50 %"
    // and "%" are refused. strtod also accepts words such as "inf" and "nan", which is why
    // finite() is asked here as well.
    if (end == s || std::strcmp(end, "%") != 0 || !finite(value)) return false;
    out = static_cast<float>(value / 100.0);
    percent = true;
    return true;
}

// Each axis has its own percent flag, so ["50%", 20] gives x 0.5 with percentX set and y 20 in
// points.
bool readVec(const Value& v, SceneVec& out) {
    if (!v.IsArray() || v.Size() != 2) return false;
    return readCoordinate(v[0], out.x, out.percentX) && readCoordinate(v[1], out.y, out.percentY);
}

// A lone number counts for both, so 2 reads as [2, 2]. If b is refused, a may have changed
// already; the callers then give up on the whole file.
bool readPair(const Value& v, float& a, float& b) {
    if (v.IsNumber()) {
        if (!readFloat(v, a)) return false;
        b = a;
        return true;
    }
    return v.IsArray() && v.Size() == 2 && readFloat(v[0], a) && readFloat(v[1], b);
}

// A fraction is rounded to the nearest whole number, 127.5 to 128. The range is checked before
// rounding, so 255.2 is refused and the cast cannot wrap.
bool readByte(const Value& v, uint8_t& out) {
    if (!v.IsNumber() || !finite(v.GetDouble())) return false;
    const double d = v.GetDouble();
    if (d < 0 || d > 255) return false;
    out = static_cast<uint8_t>(std::lround(d));
    return true;
}

// out must have room for `channels` bytes. Where four are asked for, three are enough: out[3] is
// then left alone and the alpha already there stays.
bool readColor(const Value& v, uint8_t* out, unsigned channels) {
    if (!v.IsArray() || (v.Size() != channels && !(channels == 4 && v.Size() == 3))) return false;
    for (unsigned i = 0; i < v.Size(); ++i) {
        if (!readByte(v[i], out[i])) return false;
    }
    return true;
}

// IsInt holds only for a number that fits an int and is written without a fraction or exponent, so
// 3.0 is refused, not converted.
bool readInt(const Value& v, int& out) {
    if (!v.IsInt()) return false;
    out = v.GetInt();
    return true;
}

// The table of these rows is read in both directions: readNode goes from the file's word to the
// type, sceneNodeTypeName from the type to the word. A new type needs a row before a file can use
// it.
struct TypeName {
    const char* name;
    SceneNodeType type;
};
constexpr TypeName kTypes[] = {
    {"node", SceneNodeType::Node},           {"sprite", SceneNodeType::Sprite},
    {"nineSlice", SceneNodeType::NineSlice}, {"text", SceneNodeType::Text},
    {"button", SceneNodeType::Button},       {"image", SceneNodeType::Image},
    {"scrollView", SceneNodeType::ScrollView}, {"emitter", SceneNodeType::Emitter},
    {"scene", SceneNodeType::Scene},
};

bool readEmitter(const Value& v, SceneEmitterDesc& e, const std::string& where, Context& ctx) {
    if (!v.IsObject()) return ctx.fail(where, "\"emitter\" must be an object");
    struct Field {
        const char* key;
        float* out;
    };
    // Pointers into e let one loop read the plain numbers, so a further one needs only a row here.
    // A key that is absent leaves its field as it was.
    const Field fields[] = {{"rate", &e.rate},         {"life", &e.life},         {"speed", &e.speed},
                            {"speedVar", &e.speedVar}, {"angle", &e.angle},       {"angleVar", &e.angleVar},
                            {"startSize", &e.startSize}, {"endSize", &e.endSize}};
    for (const Field& f : fields) {
        if (auto it = v.FindMember(f.key); it != v.MemberEnd() && !readFloat(it->value, *f.out)) {
            return ctx.fail(where, std::string("emitter \"") + f.key + "\" must be a number");
        }
    }
    if (auto it = v.FindMember("gravity"); it != v.MemberEnd() && !readPair(it->value, e.gravityX, e.gravityY)) {
        return ctx.fail(where, "emitter \"gravity\" must be [x, y]");
    }
    if (auto it = v.FindMember("area"); it != v.MemberEnd() && !readPair(it->value, e.areaX, e.areaY)) {
        return ctx.fail(where, "emitter \"area\" must be [width, height]");
    }
    if (auto it = v.FindMember("startColor"); it != v.MemberEnd() && !readColor(it->value, e.startColor, 4)) {
        return ctx.fail(where, "emitter \"startColor\" must be [r, g, b, a]");
    }
    if (auto it = v.FindMember("endColor"); it != v.MemberEnd() && !readColor(it->value, e.endColor, 4)) {
        return ctx.fail(where, "emitter \"endColor\" must be [r, g, b, a]");
    }
    if (auto it = v.FindMember("maxParticles"); it != v.MemberEnd()) {
        if (!readInt(it->value, e.maxParticles) || e.maxParticles < 0 || e.maxParticles > 10000) {
            return ctx.fail(where, "emitter \"maxParticles\" must be an integer 0..10000");
        }
    }
    // Tested on the final values, so the limits hold whether a value came from the file or was
    // there before. A rate of 0 passes, a life of 0 does not.
    if (e.rate < 0 || e.rate > 10000 || e.life <= 0 || e.life > 3600) {
        return ctx.fail(where, "emitter rate must be 0..10000 and life above 0 and at most 3600");
    }
    return true;
}

// Fills n from one JSON object, then calls itself for the children. n must come in with its
// defaults, as a missing key leaves its field alone. The order at the start matters: name is read
// first because the error path is made from it, and type next because the default anchor depends
// on it.
bool readNode(const Value& v, SceneNodeDesc& n, const std::string& parentPath, int depth, Context& ctx) {
    // This test is what bounds the recursion. The root is at depth 0, and a node at exactly
    // kMaxSceneDepth still passes.
    if (depth > kMaxSceneDepth) return ctx.fail(parentPath, "nodes nested deeper than 64");
    if (!v.IsObject()) return ctx.fail(parentPath, "a node must be an object");
    if (auto it = v.FindMember("name"); it != v.MemberEnd()) {
        if (!it->value.IsString()) return ctx.fail(parentPath, "\"name\" must be a string");
        n.name = it->value.GetString();
    }
    // A root named main with a child ok gives /main/ok. The failures before this point can name
    // only the parent.
    const std::string where = parentPath + "/" + (n.name.empty() ? "(unnamed)" : n.name);

    if (auto it = v.FindMember("type"); it != v.MemberEnd()) {
        if (!it->value.IsString()) return ctx.fail(where, "\"type\" must be a string");
        const char* type = it->value.GetString();
        auto found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                  [type](const TypeName& t) { return std::strcmp(t.name, type) == 0; });
        if (found == std::end(kTypes)) return ctx.fail(where, std::string("unknown node type \"") + type + "\"");
        n.type = found->type;
    }
    // Pictures and text are centred on their position unless the file says otherwise;
    // containers grow from their lower-left corner.
    switch (n.type) {
    case SceneNodeType::Sprite:
    case SceneNodeType::NineSlice:
    case SceneNodeType::Text:
    case SceneNodeType::Button:
    case SceneNodeType::Image:
        // An "anchor" key further down replaces this. hasAnchor is set only then, so it tells the
        // file's own anchor from this default.
        n.anchorX = n.anchorY = 0.5f;
        break;
    default:
        break;
    }

    // These three lambdas count a missing key as success and leave `out` as it was; only a value
    // of the wrong type is an error. That lets them be chained below.
    auto number = [&](const char* key, float& out) {
        auto it = v.FindMember(key);
        return it == v.MemberEnd() || readFloat(it->value, out) ||
               ctx.fail(where, std::string("\"") + key + "\" must be a number");
    };
    auto string = [&](const char* key, std::string& out) {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd()) return true;
        if (!it->value.IsString()) return ctx.fail(where, std::string("\"") + key + "\" must be a string");
        // Passing the length keeps text that has a NUL inside from being cut short.
        out.assign(it->value.GetString(), it->value.GetStringLength());
        return true;
    };
    auto boolean = [&](const char* key, bool& out) {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd()) return true;
        if (!it->value.IsBool()) return ctx.fail(where, std::string("\"") + key + "\" must be true or false");
        out = it->value.GetBool();
        return true;
    };

    if (auto it = v.FindMember("tag"); it != v.MemberEnd() && !readInt(it->value, n.tag)) {
        return ctx.fail(where, "\"tag\" must be an integer");
    }
    if (auto it = v.FindMember("z"); it != v.MemberEnd() && !readInt(it->value, n.z)) {
        return ctx.fail(where, "\"z\" must be an integer");
    }
    if (auto it = v.FindMember("position"); it != v.MemberEnd()) {
        if (!readVec(it->value, n.position)) return ctx.fail(where, "\"position\" must be [x, y] (numbers or \"N%\")");
        // The has flags record that the key was present, which the value alone cannot show.
        n.hasPosition = true;
    }
    if (auto it = v.FindMember("size"); it != v.MemberEnd()) {
        if (!readVec(it->value, n.size)) return ctx.fail(where, "\"size\" must be [width, height] (numbers or \"N%\")");
        n.hasSize = true;
    }
    if (auto it = v.FindMember("anchor"); it != v.MemberEnd()) {
        if (!readPair(it->value, n.anchorX, n.anchorY)) return ctx.fail(where, "\"anchor\" must be [x, y]");
        n.hasAnchor = true;
    }
    if (auto it = v.FindMember("scale"); it != v.MemberEnd() && !readPair(it->value, n.scaleX, n.scaleY)) {
        return ctx.fail(where, "\"scale\" must be a number or [x, y]");
    }
    if (auto it = v.FindMember("opacity"); it != v.MemberEnd() && !readByte(it->value, n.opacity)) {
        return ctx.fail(where, "\"opacity\" must be 0..255");
    }
    if (auto it = v.FindMember("color"); it != v.MemberEnd() && !readColor(it->value, n.color, 3)) {
        return ctx.fail(where, "\"color\" must be [r, g, b] with values 0..255");
    }
    if (auto it = v.FindMember("capInsets"); it != v.MemberEnd()) {
        // The length is tested before the elements are indexed, since rapidjson asserts on an
        // index out of range.
        const Value& c = it->value;
        if (!c.IsArray() || c.Size() != 4 || !readFloat(c[0], n.capInsets[0]) || !readFloat(c[1], n.capInsets[1]) ||
            !readFloat(c[2], n.capInsets[2]) || !readFloat(c[3], n.capInsets[3])) {
            return ctx.fail(where, "\"capInsets\" must be [x, y, width, height]");
        }
        n.hasCapInsets = true;
    }
    if (auto it = v.FindMember("innerSize"); it != v.MemberEnd()) {
        if (!readPair(it->value, n.innerWidth, n.innerHeight)) return ctx.fail(where, "\"innerSize\" must be [w, h]");
        n.hasInnerSize = true;
    }
    if (auto it = v.FindMember("hAlign"); it != v.MemberEnd()) {
        if (!it->value.IsString()) return ctx.fail(where, "\"hAlign\" must be \"left\", \"center\" or \"right\"");
        const std::string align = it->value.GetString();
        if (align == "left") n.hAlign = 0;
        else if (align == "center") n.hAlign = 1;
        else if (align == "right") n.hAlign = 2;
        else return ctx.fail(where, "\"hAlign\" must be \"left\", \"center\" or \"right\"");
    }
    if (auto it = v.FindMember("pictureSource"); it != v.MemberEnd()) {
        const bool isString = it->value.IsString();
        // A value that is not a string becomes empty text, which the next test refuses, so one
        // message covers both cases.
        const std::string source = isString ? it->value.GetString() : "";
        if (source != "file" && source != "frame") return ctx.fail(where, "\"pictureSource\" must be \"file\" or \"frame\"");
        n.picturesAreFrames = source == "frame";
    }
    // The chain stops at the first failure, whose message is already in ctx.error by then, hence
    // the bare return false.
    if (!number("rotation", n.rotation) || !number("fontSize", n.fontSize) || !string("picture", n.picture) ||
        !string("pressedPicture", n.pressedPicture) || !string("disabledPicture", n.disabledPicture) ||
        !string("font", n.font) || !string("text", n.text) || !string("file", n.file) ||
        !boolean("visible", n.visible) || !boolean("cascadeOpacity", n.cascadeOpacity) ||
        !boolean("cascadeColor", n.cascadeColor) || !boolean("enabled", n.enabled) ||
        !boolean("swallowTouches", n.swallowTouches) || !boolean("bounce", n.bounce)) {
        return false;
    }
    // Tested for each node, whatever its type, and on the default too when the key is missing, so
    // that default must lie within the range.
    if (n.fontSize <= 0 || n.fontSize > 1000) return ctx.fail(where, "\"fontSize\" must be above 0 and at most 1000");
    if (auto it = v.FindMember("emitter"); it != v.MemberEnd() && !readEmitter(it->value, n.emitter, where, ctx)) {
        return false;
    }
    if (n.type == SceneNodeType::Scene && n.file.empty()) return ctx.fail(where, "a \"scene\" node needs a \"file\"");

    if (auto it = v.FindMember("children"); it != v.MemberEnd()) {
        if (!it->value.IsArray()) return ctx.fail(where, "\"children\" must be an array");
        // Sized once before the loop, so the references handed to readNode stay valid: each call
        // grows only the child's own list.
        n.children.resize(it->value.Size());
        for (unsigned i = 0; i < it->value.Size(); ++i) {
            if (!readNode(it->value[i], n.children[i], where, depth + 1, ctx)) return false;
        }
    }
    return true;
}

// `values` is how many numbers a key frame of the property holds. readKeyFrame takes it as the
// required array length and as its loop bound, so it must not exceed the room in KeyFrame::value.
struct PropertyName {
    const char* name;
    TimelineProperty property;
    unsigned values;
};
constexpr PropertyName kProperties[] = {
    {"position", TimelineProperty::Position, 2}, {"scale", TimelineProperty::Scale, 2},
    {"rotation", TimelineProperty::Rotation, 1}, {"opacity", TimelineProperty::Opacity, 1},
    {"color", TimelineProperty::Color, 3},       {"visible", TimelineProperty::Visible, 1},
};

// The form of the value follows the property: a bool for visible, a bare number for rotation and
// opacity, a number or a pair for scale, and an array for position and color.
bool readKeyFrame(const Value& v, const PropertyName& prop, KeyFrame& k, const std::string& where, Context& ctx) {
    if (!v.IsObject()) return ctx.fail(where, "a key frame must be an object");
    auto frame = v.FindMember("frame");
    if (frame == v.MemberEnd() || !readInt(frame->value, k.frame) || k.frame < 0 || k.frame > kMaxTimelineFrame) {
        return ctx.fail(where, "a key frame needs a \"frame\" from 0 to 36000");
    }
    const std::string at = where + " frame " + std::to_string(k.frame);
    auto value = v.FindMember("value");
    if (value == v.MemberEnd()) return ctx.fail(at, "a key frame needs a \"value\"");
    const Value& val = value->value;
    if (prop.property == TimelineProperty::Visible) {
        if (!val.IsBool()) return ctx.fail(at, "a visible key frame takes true or false");
        k.value[0] = val.GetBool() ? 1.f : 0.f;
        // There is nothing between shown and hidden, so the ease is fixed here, and an "ease" key
        // on such a frame is ignored below, even one with an unknown word.
        k.ease = Ease::Step;
    } else if (prop.values == 1) {
        if (!readFloat(val, k.value[0])) return ctx.fail(at, "the value must be a number");
    } else if (prop.property == TimelineProperty::Scale && val.IsNumber()) {
        if (!readFloat(val, k.value[0])) return ctx.fail(at, "the value must be a number");
        // 1.5 becomes [1.5, 1.5]. This branch must stand before the array one, which would refuse
        // a bare number.
        k.value[1] = k.value[0];
    } else {
        if (!val.IsArray() || val.Size() != prop.values) {
            return ctx.fail(at, "the value must be an array of " + std::to_string(prop.values) + " numbers");
        }
        for (unsigned i = 0; i < prop.values; ++i) {
            if (!readFloat(val[i], k.value[i])) return ctx.fail(at, "the value must hold numbers");
        }
    }
    // Only the range is enforced: 127.5 is kept as it is, not rounded as readByte would do.
    if (prop.property == TimelineProperty::Opacity || prop.property == TimelineProperty::Color) {
        for (unsigned i = 0; i < prop.values; ++i) {
            if (k.value[i] < 0 || k.value[i] > 255) return ctx.fail(at, "colour and opacity values run 0..255");
        }
    }
    if (auto ease = v.FindMember("ease"); ease != v.MemberEnd() && prop.property != TimelineProperty::Visible) {
        // A value of another type becomes empty text and ends in the error below. Without an
        // "ease" key the frame keeps the ease it came in with.
        const std::string e = ease->value.IsString() ? ease->value.GetString() : "";
        if (e == "linear") k.ease = Ease::Linear;
        else if (e == "step") k.ease = Ease::Step;
        else if (e == "in") k.ease = Ease::In;
        else if (e == "out") k.ease = Ease::Out;
        else if (e == "inOut") k.ease = Ease::InOut;
        else return ctx.fail(at, "\"ease\" must be linear, step, in, out or inOut");
    }
    return true;
}

// Animations are read last because their ranges are checked against the duration, which may be
// known only once the tracks have been read. Track targets are taken as plain text; whether a node
// of that name exists is not looked at here.
bool readTimeline(const Value& v, TimelineDesc& t, Context& ctx) {
    const std::string where = "timeline";
    if (!v.IsObject()) return ctx.fail(where, "must be an object");
    if (auto it = v.FindMember("duration"); it != v.MemberEnd()) {
        if (!readInt(it->value, t.duration) || t.duration < 0 || t.duration > kMaxTimelineFrame) {
            return ctx.fail(where, "\"duration\" must be a frame from 0 to 36000");
        }
    }
    if (auto it = v.FindMember("speed"); it != v.MemberEnd()) {
        if (!readFloat(it->value, t.speed) || t.speed <= 0 || t.speed > 100) {
            return ctx.fail(where, "\"speed\" must be above 0 and at most 100");
        }
    }
    int lastKey = 0;
    if (auto it = v.FindMember("tracks"); it != v.MemberEnd()) {
        if (!it->value.IsArray()) return ctx.fail(where, "\"tracks\" must be an array");
        for (const Value& tv : it->value.GetArray()) {
            TimelineTrack track;
            if (!tv.IsObject()) return ctx.fail(where, "a track must be an object");
            if (auto target = tv.FindMember("target"); target != tv.MemberEnd()) {
                if (!target->value.IsString()) return ctx.fail(where, "a track's \"target\" must be a string");
                track.target = target->value.GetString();
            }
            const std::string at = where + " track \"" + track.target + "\"";
            auto prop = tv.FindMember("property");
            // A missing property and one of the wrong type both become empty text, which matches
            // no row, so both are reported as unknown.
            const char* propName = prop != tv.MemberEnd() && prop->value.IsString() ? prop->value.GetString() : "";
            auto found = std::find_if(std::begin(kProperties), std::end(kProperties),
                                      [propName](const PropertyName& p) { return std::strcmp(p.name, propName) == 0; });
            if (found == std::end(kProperties)) {
                return ctx.fail(at, std::string("unknown property \"") + propName + "\"");
            }
            track.property = found->property;
            auto frames = tv.FindMember("frames");
            if (frames == tv.MemberEnd() || !frames->value.IsArray() || frames->value.Empty()) {
                return ctx.fail(at, "a track needs a non-empty \"frames\" array");
            }
            for (const Value& kv : frames->value.GetArray()) {
                KeyFrame key;
                if (!readKeyFrame(kv, *found, key, at, ctx)) return false;
                track.frames.push_back(key);
            }
            // The file may list key frames in any order. Sorting puts equal frame numbers side by
            // side, so comparing neighbours finds a repeat: 30, 0, 30 becomes 0, 30, 30 and fails.
            std::stable_sort(track.frames.begin(), track.frames.end(),
                             [](const KeyFrame& a, const KeyFrame& b) { return a.frame < b.frame; });
            for (size_t i = 1; i < track.frames.size(); ++i) {
                if (track.frames[i].frame == track.frames[i - 1].frame) {
                    return ctx.fail(at, "two key frames on frame " + std::to_string(track.frames[i].frame));
                }
            }
            // Has to come before the push below, which moves the track's frames away. back() is
            // valid because an empty "frames" array was refused above.
            lastKey = std::max(lastKey, track.frames.back().frame);
            t.tracks.push_back(std::move(track));
        }
    }
    // Without a duration the timeline ends at the latest key of the tracks together: tracks ending
    // at 40 and 90 give 90, and no tracks give 0. A duration from the file stands even if keys lie
    // beyond it.
    if (v.FindMember("duration") == v.MemberEnd()) t.duration = lastKey;
    if (auto it = v.FindMember("animations"); it != v.MemberEnd()) {
        if (!it->value.IsArray()) return ctx.fail(where, "\"animations\" must be an array");
        for (const Value& av : it->value.GetArray()) {
            TimelineRange range;
            // The order of these tests matters: HasMember needs an object, and operator[] asserts
            // when the key is missing.
            if (!av.IsObject() || !av.HasMember("name") || !av["name"].IsString() || !av.HasMember("start") ||
                !readInt(av["start"], range.start) || !av.HasMember("end") || !readInt(av["end"], range.end)) {
                return ctx.fail(where, "an animation needs a \"name\", a \"start\" and an \"end\" frame");
            }
            range.name = av["name"].GetString();
            // Both ends are inclusive and may be equal. With a duration of 90, 0..90 passes and
            // 60..91 fails.
            if (range.start < 0 || range.end < range.start || range.end > t.duration) {
                return ctx.fail(where, "animation \"" + range.name + "\" must lie within 0.." + std::to_string(t.duration));
            }
            t.animations.push_back(std::move(range));
        }
    }
    return true;
}

}  // namespace

// Returns a string literal, so the caller has nothing to free. A type without a row in kTypes
// gives "?".
const char* sceneNodeTypeName(SceneNodeType type) {
    for (const TypeName& t : kTypes) {
        if (t.type == type) return t.name;
    }
    return "?";
}

// text need not end in a NUL, since size bounds it. On false, error says why and out may hold the
// part read so far, so it is not to be used; on true, error is left as it was.
bool parseSceneFile(const char* text, size_t size, SceneDesc& out, std::string& error) {
    // Clears what an earlier call left, as the readers overwrite only what the file names and
    // append to lists such as spriteSheets.
    out = SceneDesc{};
    Context ctx{error};
    rapidjson::Document doc;
    // Iterative: nesting is bounded below (nodes), but the parse itself must not recurse.
    doc.Parse<rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag>(text, size);
    if (doc.HasParseError()) {
        const size_t offset = std::min(doc.GetErrorOffset(), size);
        const long line = 1 + std::count(text, text + offset, '\n');
        error = "line " + std::to_string(line) + ": " + rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    if (!doc.IsObject()) return ctx.fail("file", "not a JSON object");
    auto version = doc.FindMember("version");
    // Only a JSON integer will do, not "1" in quotes or 1.0. Checking it before the nodes means
    // that a file of another format is reported as that, not as some bad node.
    if (version == doc.MemberEnd() || !version->value.IsInt() || version->value.GetInt() != kSceneFormatVersion) {
        return ctx.fail("file", "\"version\" must be 1");
    }
    if (auto sheets = doc.FindMember("spriteSheets"); sheets != doc.MemberEnd()) {
        if (!sheets->value.IsArray()) return ctx.fail("file", "\"spriteSheets\" must be an array of file names");
        for (const Value& sheet : sheets->value.GetArray()) {
            if (!sheet.IsString()) return ctx.fail("file", "\"spriteSheets\" must be an array of file names");
            out.spriteSheets.emplace_back(sheet.GetString(), sheet.GetStringLength());
        }
    }
    auto root = doc.FindMember("root");
    if (root == doc.MemberEnd()) return ctx.fail("file", "no \"root\" node");
    if (!readNode(root->value, out.root, "", 0, ctx)) return false;
    if (auto timeline = doc.FindMember("timeline"); timeline != doc.MemberEnd()) {
        if (!readTimeline(timeline->value, out.timeline, ctx)) return false;
        // Set only once the timeline has been read whole. A file without one is valid.
        out.hasTimeline = true;
    }
    return true;
}

}  // namespace eng
