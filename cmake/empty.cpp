// Keeps a library with no sources of its own buildable.
namespace tlw { void tlwEmptyTranslationUnit() {} }
