// The skeleton file and the animation file are read whole, checked field by field against the bytes
// that remain, and built aside: a damaged file leaves the skeleton exactly as it was.
#include "FacetSkeleton.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FacetBezierCurve.h"
#include "FacetBone.h"
#include "FacetBoneTrack.h"
#include "FacetLittleEndian.h"
#include "FacetLogger.h"
#include "FacetQuaternion.h"
#include "FacetRandomGenerator.h"
#include "FacetSceneLabel.h"
#include "FacetSceneLine.h"
#include "FacetSkeletonAnimation.h"
#include "OSBasics.h"

namespace Facet {

namespace {

// A bone name holds at most this many bytes.
constexpr uint32_t MAX_NAME_BYTES = 1023;
// The smallest bone record: name length, has-parent flag and twenty floats.
constexpr uint64_t MIN_BONE_BYTES = 4 + 4 + 20 * 4;
// The smallest track (bone index, curve count), curve (kind, point count) and point (two floats).
constexpr uint64_t MIN_TRACK_BYTES = 8;
constexpr uint64_t MIN_CURVE_BYTES = 8;
constexpr uint64_t POINT_BYTES = 8;
// The has-parent value that announces a parent index.
constexpr uint32_t HAS_PARENT = 1;

int labelPixelSize(double size) {
    if (!(size > INT_MIN && size < INT_MAX)) return 0;
    return static_cast<int>(size);
}

// Little-endian items from a file held in memory; every read says whether the bytes were there.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, int32_t size) : bytes(bytes), left(size) {}

    bool fits(uint64_t count) const { return bytesFit(count, left); }

    bool readUint32(uint32_t& out) {
        if (!fits(4)) return false;
        out = littleUint32(bytes);
        skip(4);
        return true;
    }

    bool readFloats(float* out, int count) {
        for (int i = 0; i < count; i++) {
            uint32_t bits;
            if (!readUint32(bits)) return false;
            std::memcpy(&out[i], &bits, sizeof bits);
        }
        return true;
    }

    // A length, then that many bytes; the name ends at its first zero byte. Refuses a length above
    // the limit or beyond the end of the file.
    bool readName(String& out) {
        uint32_t length;
        if (!readUint32(length) || length > MAX_NAME_BYTES || !fits(length)) return false;
        const char* text = reinterpret_cast<const char*>(bytes);
        out = String(text, std::find(text, text + length, '\0') - text);
        skip(length);
        return true;
    }

private:
    void skip(uint64_t count) {
        bytes += count;
        left -= static_cast<int64_t>(count);
    }

    const uint8_t* bytes;
    int64_t left;
};

// The whole file, or null when it cannot be opened (silently) or read (with the file layer's line).
std::unique_ptr<char[]> readFile(const String& fileName, int32_t& size) {
    size = 0;
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) return nullptr;
    std::unique_ptr<char[]> bytes(OSBasics::readWholeFile(file, size));
    OSBasics::close(file);
    return bytes;
}

// One bone record, read but not yet made into a bone.
struct BoneRecord {
    String name;
    int32_t parent = -1;
    float position[3];
    float scale[3];
    // w, x, y, z.
    float rotation[4];
    float restPosition[3];
    float restScale[3];
    float restRotation[4];
};

bool readBoneRecords(ByteReader& reader, std::vector<BoneRecord>& records, const char*& failure) {
    uint32_t count;
    if (!reader.readUint32(count)) {
        failure = "it ends inside the bone count";
        return false;
    }
    if (!reader.fits(uint64_t(count) * MIN_BONE_BYTES)) {
        failure = "the bone count does not fit in the file";
        return false;
    }
    records.resize(count);
    for (BoneRecord& record : records) {
        if (!reader.readName(record.name)) {
            failure = "a bone name is longer than 1023 bytes or cut off";
            return false;
        }
        uint32_t hasParent, parent = 0;
        if (!reader.readUint32(hasParent) || (hasParent == HAS_PARENT && !reader.readUint32(parent)) ||
            !reader.readFloats(record.position, 3) || !reader.readFloats(record.scale, 3) ||
            !reader.readFloats(record.rotation, 4) || !reader.readFloats(record.restPosition, 3) ||
            !reader.readFloats(record.restScale, 3) || !reader.readFloats(record.restRotation, 4)) {
            failure = "it ends inside a bone record";
            return false;
        }
        record.parent = hasParent == HAS_PARENT ? static_cast<int32_t>(parent) : -1;
    }
    return true;
}

// Makes a root of every bone whose parent index names no bone of the file, and of every bone whose
// chain of parents leads back to itself, so that every chain ends.
void resolveParents(std::vector<BoneRecord>& records, const String& fileName) {
    const int32_t count = static_cast<int32_t>(records.size());
    for (BoneRecord& record : records) {
        if (record.parent < -1 || record.parent >= count) {
            Logger::log("Skeleton %s: bone %s names parent %d, which the file does not hold; it is a root\n",
                        fileName.c_str(), record.name.c_str(), record.parent);
            record.parent = -1;
        }
    }
    // A walk of count steps from a bone either ends at a root or runs around a loop; a loop through
    // the bone itself is broken at the bone. Loops that do not pass through it are broken when their
    // first member is reached.
    for (int32_t index = 0; index < count; index++) {
        int32_t current = records[index].parent;
        for (int32_t step = 0; step < count && current != -1 && current != index; step++)
            current = records[current].parent;
        if (current == index) {
            Logger::log("Skeleton %s: the parents of bone %s lead back to it; it is a root\n",
                        fileName.c_str(), records[index].name.c_str());
            records[index].parent = -1;
        }
    }
}

} // namespace

Skeleton::Skeleton() {}

Skeleton::Skeleton(const String& fileName) {
    loadSkeleton(fileName);
}

Skeleton::~Skeleton() {
    // What was deleted elsewhere (each of these can be reached from a script) is not deleted again. Of
    // the animations' tracks only those addAnimation made go: one a script added to an animation stays
    // the script's.
    currentAnimation.reset();
    for (const Watched<SkeletonAnimation>& held : animations) delete held.get();
    animations.clear();
    for (const Watched<BoneTrack>& track : madeTracks) delete track.get();
    madeTracks.clear();
    for (const Watched<SceneLabel>& label : labels) delete label.get();
    labels.clear();
    for (const Watched<SceneLine>& line : boneLines) delete line.get();
    boneLines.clear();
    for (int i = 0; i < getNumBones(); i++) delete getBone(i);
    bones.clear();
    delete bonesEntity.get();
}

bool Skeleton::loadSkeleton(const String& fileName) {
    int32_t size;
    std::unique_ptr<char[]> bytes = readFile(fileName, size);
    if (!bytes) return false;
    if (loaded) {
        Logger::log("Skeleton %s: the skeleton holds bones already; a second file is refused\n",
                    fileName.c_str());
        return false;
    }
    ByteReader reader(reinterpret_cast<const uint8_t*>(bytes.get()), size);
    std::vector<BoneRecord> records;
    const char* failure = "";
    if (!readBoneRecords(reader, records, failure)) {
        Logger::log("Could not load skeleton %s: %s\n", fileName.c_str(), failure);
        return false;
    }
    resolveParents(records, fileName);

    loaded = true;
    auto* holder = new SceneEntity();
    holder->visible = false;
    bonesEntity.reset(holder);
    addChild(holder);
    for (const BoneRecord& record : records) {
        Bone* bone = new Bone(record.name);
        bone->parentBoneId = record.parent;
        bones.emplace_back(bone);
        bone->setPosition(record.position[0], record.position[1], record.position[2]);
        bone->setRotationQuat(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]);
        bone->setScale(record.scale[0], record.scale[1], record.scale[2]);
        bone->rebuildTransformMatrix();
        bone->setBaseMatrix(bone->getTransformMatrix());
        bone->setBoneMatrix(bone->getTransformMatrix());
        // The rest scale is not part of the rest pose.
        Matrix4 rest = Quaternion(record.restRotation[0], record.restRotation[1], record.restRotation[2],
                                  record.restRotation[3])
                           .createMatrix();
        rest.setPosition(record.restPosition[0], record.restPosition[1], record.restPosition[2]);
        bone->setRestMatrix(rest);
    }

    for (const Watched<Bone>& held : bones) {
        Bone* bone = held.get();
        if (bone->parentBoneId == -1) {
            holder->addChild(bone);
            continue;
        }
        Bone* parent = bones[bone->parentBoneId].get();
        parent->addChildBone(bone);
        bone->setParentBone(parent);
        parent->addEntity(bone);

        auto* line = new SceneLine(bone, parent);
        line->depthTest = false;
        holder->addEntity(line);
        const double blue =
            (RandomGenerator::next() % RandomGenerator::MAX_VALUE) / double(RandomGenerator::MAX_VALUE);
        const double green =
            (RandomGenerator::next() % RandomGenerator::MAX_VALUE) / double(RandomGenerator::MAX_VALUE);
        const double red =
            (RandomGenerator::next() % RandomGenerator::MAX_VALUE) / double(RandomGenerator::MAX_VALUE);
        line->setColor(red, green, blue, 1);
        boneLines.emplace_back(line);
    }
    return true;
}

bool Skeleton::addAnimation(const String& name, const String& fileName) {
    int32_t size;
    std::unique_ptr<char[]> bytes = readFile(fileName, size);
    if (!bytes) return false;
    ByteReader reader(reinterpret_cast<const uint8_t*>(bytes.get()), size);
    const char* failure = nullptr;
    float duration;
    uint32_t trackCount = 0;
    if (!reader.readFloats(&duration, 1) || !reader.readUint32(trackCount))
        failure = "it ends inside the header";
    else if (!reader.fits(uint64_t(trackCount) * MIN_TRACK_BYTES))
        failure = "the track count does not fit in the file";

    std::vector<std::unique_ptr<BoneTrack>> tracks;
    for (uint32_t t = 0; !failure && t < trackCount; t++) {
        uint32_t boneIndex, curveCount;
        if (!reader.readUint32(boneIndex) || !reader.readUint32(curveCount)) {
            failure = "it ends inside a track";
            break;
        }
        if (!reader.fits(uint64_t(curveCount) * MIN_CURVE_BYTES)) {
            failure = "a curve count does not fit in the file";
            break;
        }
        Bone* bone = boneIndex < bones.size() ? getBone(static_cast<int>(boneIndex)) : nullptr;
        if (!bone)
            Logger::log("Skeleton animation %s: a track names bone %u, which the skeleton does not have\n",
                        fileName.c_str(), boneIndex);
        auto track = std::make_unique<BoneTrack>(bone, duration);
        for (uint32_t c = 0; c < curveCount; c++) {
            uint32_t kind, pointCount;
            if (!reader.readUint32(kind) || !reader.readUint32(pointCount)) {
                failure = "it ends inside a curve";
                break;
            }
            if (!reader.fits(uint64_t(pointCount) * POINT_BYTES)) {
                failure = "a point count does not fit in the file";
                break;
            }
            auto curve = std::make_unique<BezierCurve>();
            // Points are gathered first and measured once: adding them one by one would measure the
            // whole curve again after each.
            for (uint32_t p = 0; p < pointCount; p++) {
                float point[2];
                reader.readFloats(point, 2);
                curve->controlPoints.push_back(
                    new BezierPoint(point[1], point[0], 0, point[1], point[0], 0, point[1], point[0], 0));
                curve->distances.push_back(0.0);
            }
            curve->recalculateDistances();
            curve->buffersDirty = true;
            track->setCurve(kind <= INT_MAX ? static_cast<int>(kind) : -1, curve.release());
        }
        tracks.push_back(std::move(track));
    }
    if (failure) {
        Logger::log("Could not load skeleton animation %s: %s\n", fileName.c_str(), failure);
        return false;
    }

    auto animation = new SkeletonAnimation(name, duration);
    for (auto& track : tracks) {
        madeTracks.emplace_back(track.get());
        animation->addBoneTrack(track.release());
    }
    animations.emplace_back(animation);
    return true;
}

SkeletonAnimation* Skeleton::getAnimation(const String& name) const {
    for (const Watched<SkeletonAnimation>& held : animations) {
        SkeletonAnimation* animation = held.get();
        if (animation && animation->getName() == name) return animation;
    }
    return nullptr;
}

void Skeleton::playAnimation(const String& animName, bool once) {
    startAnimation(getAnimation(animName), once);
}

void Skeleton::playAnimationByIndex(int index, bool once) {
    if (static_cast<unsigned int>(index) >= animations.size()) return;
    startAnimation(animations[index].get(), once);
}

void Skeleton::startAnimation(SkeletonAnimation* animation, bool once) {
    if (!animation) return;
    // A running animation is not restarted unless it is to play once.
    SkeletonAnimation* current = currentAnimation.get();
    if (animation == current && !once) return;
    if (current) current->Stop();
    currentAnimation.reset(animation);
    animation->Play(once);
}

void Skeleton::Update() {
    if (SkeletonAnimation* current = currentAnimation.get()) current->Update();
}

Bone* Skeleton::getBoneByName(const String& name) const {
    for (int i = 0; i < getNumBones(); i++) {
        Bone* bone = getBone(i);
        if (bone && bone->getName() == name) return bone;
    }
    return nullptr;
}

int Skeleton::getNumLiveBones() const {
    int live = 0;
    for (const Watched<Bone>& bone : bones) live += bone.get() ? 1 : 0;
    return live;
}

Bone* Skeleton::getBone(int index) const {
    if (index < 0 || index >= getNumBones()) return nullptr;
    return bones[index].get();
}

void Skeleton::bonesVisible(bool val) {
    if (SceneEntity* holder = bonesEntity.get()) holder->visible = val;
}

void Skeleton::enableBoneLabels(const String& labelFont, double size, double scale, Color labelColor) {
    for (int i = 0; i < getNumBones(); i++) {
        if (Bone* bone = getBone(i)) bone->enableBoneLabel(labelFont, size, scale, labelColor);
    }
    auto* label = new SceneLabel(labelFont, "Skeleton", labelPixelSize(size), scale, 0, false);
    label->setColor(labelColor);
    label->billboardMode = true;
    label->depthWrite = false;
    addEntity(label);
    labels.emplace_back(label);
}

} // namespace Facet
