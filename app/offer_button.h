// The update offer's button as the launcher shows it: found among the prompts on screen, for the
// demo (which presses it through the input API) and the terminal view (where Enter presses it).
#pragma once

namespace hm {

class Node;
class Scene;

// The button of the update offer when one is on screen and can be pressed; null otherwise.
Node* offeredButton(const Scene& scene);

}  // namespace hm
