#pragma once
// FrameLabel and Scene instances, made by MovieClip for its scenes and labels.
#include <string>

#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

class FrameLabelObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    Value name;
    int32_t frame = 0;
    void Trace(Tracer& t) override;
    void ClearRefs() override;
};

class SceneObject final : public Object {
public:
    using Object::Object;
    Value name;
    Value labels;  // an Array of FrameLabel
    int32_t numFrames = 0;
    void Trace(Tracer& t) override;
    void ClearRefs() override;
};

Value NewFrameLabel(Machine& m, std::u16string name, int32_t frame);
Value NewScene(Machine& m, std::u16string name, Value labels, int32_t numFrames);

}  // namespace flash::avm2
