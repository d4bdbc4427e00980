#pragma once
// Small questions asked of gumbo's parse tree by the passes that count, rewrite and budget a page.

#include <gumbo.h>

namespace kit::gumbo_tree {

// An element or a template (gumbo keeps a template's children as an element's).
inline bool isElement(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// The children of a document or an element; null for text, comments and the like.
inline const GumboVector* childrenOf(const GumboNode* node) {
  if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
  if (isElement(node)) return &node->v.element.children;
  return nullptr;
}

}  // namespace kit::gumbo_tree
