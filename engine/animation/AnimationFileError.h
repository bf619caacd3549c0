#pragma once
#include <stdexcept>
#include <string>

namespace zz {

// A clip, controller or skeleton file that cannot be used: names the file, the place in it
// (a path such as layers[0].states[2].transitions[1]) and what is wrong.
class AnimationFileError : public std::runtime_error {
public:
    AnimationFileError(const std::string& file, const std::string& place, const std::string& message)
        : std::runtime_error(file + (place.empty() ? "" : ": " + place) + ": " + message),
          _file(file), _place(place) {}

    // For a message already naming the file and the place.
    struct Formatted {};
    AnimationFileError(Formatted, const std::string& file, const std::string& place, const std::string& text)
        : std::runtime_error(text), _file(file), _place(place) {}

    const std::string& file() const { return _file; }
    const std::string& place() const { return _place; }

private:
    std::string _file;
    std::string _place;
};

}  // namespace zz
