// The polymorphic base of the distortion transforms. The thread state keeps
// a chain of them and deletes each through its virtual destructor.
#pragma once

class CPXImgTransform {
public:
    class CXFormer {
    public:
        virtual ~CXFormer() = default;
    };
};
