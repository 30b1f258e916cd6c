// The automation objects of the document model, for the files that implement them.
#pragma once

#include <memory>
#include <vector>

#include "platform/browser/html_document.h"

namespace browser {

// What every object of one document holds: the document (for URLs, the owner document,
// navigation) and the tree its nodes live in (kept even when the document is rewritten).
struct NodeRef {
  std::shared_ptr<DocumentState> document;
  std::shared_ptr<Tree> tree;
};

AutomationObject MakeElementObject(const NodeRef& owner, Node* element);
AutomationObject MakeCollectionObject(const NodeRef& owner, std::vector<Node*> elements);
// The elements below root, in document order (the all collection).
AutomationObject MakeAllCollection(const NodeRef& owner, const Node* root);
// A window: the top one of a document (frame_element null) or the window of a frame.
AutomationObject MakeWindowObject(std::shared_ptr<DocumentState> document, const NodeRef& parent,
                                  Node* frame_element);
AutomationObject MakeFramesObject(std::shared_ptr<DocumentState> document);
AutomationObject MakeSelectionObject(std::shared_ptr<DocumentState> document);

// The FRAME and IFRAME elements of a document, in the order of its frames list.
std::vector<Node*> FrameElements(const Tree& tree);

// Arguments as the automation layer hands them over.
std::string ArgUtf8(const std::vector<AutomationValue>& args, std::size_t index);
bool ArgIsNumber(const std::vector<AutomationValue>& args, std::size_t index);

// Form behaviour shared by element clicks.
void CheckElement(Node* input, bool checked);
void SubmitForm(const NodeRef& owner, Node* form, Node* submitter);

}  // namespace browser
