/*
 * Builds D-Bus introspection XML as plain strings from the automation type table. The three
 * interface builders walk the table's methods or events, turn each parameter into an argument
 * element through Arg and DBusSignature, and hand the body to Interface, which adds the name and
 * the type library annotations. IntrospectionDocument then wraps the finished pieces together with
 * the standard bus interfaces. Nothing is kept between calls, and names are inserted verbatim, so
 * they must hold no XML special characters.
 */
#include "com/introspection.h"

namespace quorelcom {

namespace {

constexpr const char* kStandardInterfaces =
    "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" "
    "direction=\"out\"/></method>\n"
    "  </interface>\n"
    "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
    "    <method name=\"Ping\"/>\n"
    "    <method name=\"GetMachineId\"><arg name=\"machine_uuid\" type=\"s\" "
    "direction=\"out\"/></method>\n"
    "  </interface>\n";

// A null direction leaves the attribute out, as the event builder needs: signal arguments only
// ever go out, while a method argument without a direction would be read as "in".
std::string Arg(const char* name, VarType type, const char* direction) {
  std::string xml = "      <arg name=\"";
  xml += name;
  xml += "\" type=\"";
  xml += DBusSignature(type);
  xml += "\"";
  if (direction) {
    xml += " direction=\"";
    xml += direction;
    xml += "\"";
  }
  return xml + "/>\n";
}

std::string Annotations(const ComTraits& traits) {
  std::string xml = "    <annotation name=\"";
  xml += traits.typeLibName;
  xml += ".TypeLib\" value=\"";
  xml += traits.typeLibId;
  xml += "\"/>\n    <annotation name=\"";
  xml += traits.typeLibName;
  xml += ".Version\" value=\"";
  xml += traits.typeLibVersion;
  return xml + "\"/>\n";
}

std::string Interface(const std::string& name, const ComTraits& traits, const std::string& body) {
  return "  <interface name=\"" + name + "\">\n" + Annotations(traits) + body + "  </interface>\n";
}

}  // namespace

const char* DBusSignature(VarType type) {
  switch (type) {
    case VarType::Bstr:
      return "s";
    case VarType::I4:
      return "i";
    case VarType::I8:
      return "x";
    case VarType::R8:
    // D-Bus has no single-precision type, so a float is declared as a double.
    case VarType::R4:
      return "d";
    case VarType::UI2:
      return "q";
    case VarType::UI1:
      return "y";
    case VarType::Bool:
      return "b";
    case VarType::Empty:
      break;
  }
  return "";
}

std::string FactoryInterfaceName(const ComTraits& traits) {
  return std::string(traits.typeLibName) + ".ClassFactory";
}
std::string ObjectInterfaceName(const ComTraits& traits) {
  return std::string(traits.typeLibName) + "." + traits.interfaceName;
}
// The events name brings its own leading underscore, as in QuorelCOMLib._IQuorelAPIEvents. In both
// trait sets that underscore alone tells it from the dual events name.
std::string EventsInterfaceName(const ComTraits& traits) {
  return std::string(traits.typeLibName) + "." + traits.eventsName;
}
std::string DualEventsInterfaceName(const ComTraits& traits) {
  return std::string(traits.typeLibName) + "." + traits.dualEventsName;
}

std::string FactoryInterfaceXml(const TypeInfo& types) {
  std::string body = "    <method name=\"CreateInstance\">\n";
  // Written out by hand because the result is an object path, signature "o", which DBusSignature
  // never returns.
  body += "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n    </method>\n";
  body +=
      "    <method name=\"LockServer\">\n" + Arg("fLock", VarType::Bool, "in") + "    </method>\n";
  return Interface(FactoryInterfaceName(*types.traits), *types.traits, body);
}

std::string ObjectInterfaceXml(const TypeInfo& types) {
  std::string body;
  for (const MemberInfo& method : types.methods) {
    body += "    <method name=\"";
    body += method.name;
    body += "\">\n";
    for (const ParamInfo& param : method.params) body += Arg(param.name, param.type, "in");
    // A method without a result must get no out argument, since Empty would yield one with an
    // empty signature.
    if (method.result.type != VarType::Empty) {
      body += Arg(method.result.name, method.result.type, "out");
    }
    body += "    </method>\n";
  }
  // Release is added here on top of the table's methods; a table entry of that name would declare
  // it twice.
  body += "    <method name=\"Release\"/>\n";
  return Interface(ObjectInterfaceName(*types.traits), *types.traits, body);
}

std::string EventsInterfaceXml(const TypeInfo& types, EventPoint point) {
  std::string body;
  for (const MemberInfo& event : types.events) {
    body += "    <signal name=\"";
    body += event.name;
    body += "\">\n";
    for (const ParamInfo& param : event.params) body += Arg(param.name, param.type, nullptr);
    body += "    </signal>\n";
  }
  // Both event interfaces carry the same signals, and the point selects only the name.
  const std::string name = point == EventPoint::Events ? EventsInterfaceName(*types.traits)
                                                       : DualEventsInterfaceName(*types.traits);
  return Interface(name, *types.traits, body);
}

// Both arguments must be complete elements, as they are pasted unchecked inside the root node.
std::string IntrospectionDocument(const std::string& interfaces, const std::string& children) {
  return "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n" +
         std::string(kStandardInterfaces) + interfaces + children + "</node>\n";
}

}  // namespace quorelcom
