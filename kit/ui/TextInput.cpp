/*
 * Finds the text input behind a view by dynamic cast.
 */
#include "kit/ui/TextInput.h"

#include "kit/ui/View.h"

namespace kit {

TextInput* TextInput::of(View* view) { return dynamic_cast<TextInput*>(view); }

}  // namespace kit
