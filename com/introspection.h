#pragma once
// The bus form of the automation interface, made from its type table: interface names and the
// introspection data of the class factory, the object's methods and its two event interfaces.

#include <string>

#include "com/automation.h"

namespace quorelcom {

// "s", "i", "x", "d" (double and float), "q", "y" or "b"; empty for VarType::Empty.
const char* DBusSignature(VarType type);

std::string FactoryInterfaceName(const ComTraits& traits);     // "<typelib>.ClassFactory"
std::string ObjectInterfaceName(const ComTraits& traits);      // "<typelib>.<interface>"
std::string EventsInterfaceName(const ComTraits& traits);      // "<typelib>.<events>"
std::string DualEventsInterfaceName(const ComTraits& traits);  // "<typelib>.<dual events>"

// <interface> elements, with the type library's id and version as annotations.
std::string FactoryInterfaceXml(const TypeInfo& types);
std::string ObjectInterfaceXml(const TypeInfo& types);
std::string EventsInterfaceXml(const TypeInfo& types, EventPoint point);

// A whole introspection document around the given interface elements.
std::string IntrospectionDocument(const std::string& interfaces, const std::string& children = {});

}  // namespace quorelcom
