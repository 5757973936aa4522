/*
 * Turns the source argument of a call into an image: text and path objects are opened as files,
 * anything else is taken as an array. Either way the image option is filled in for the later
 * option parsing.
 */
#include "python/image_source.h"

#include "python/checked.h"
#include "python/image_array.h"
#include "tools/image_options.h"

namespace orlenta::python {

namespace py = pybind11;

std::string path_text(const py::object& path) {
  return py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>();
}

std::shared_ptr<const Pattern_Image> source_image(const py::object& source, Option_Values& given) {
  if (py::isinstance<py::str>(source) || py::hasattr(source, "__fspath__")) {
    given["image"] = path_text(source);
    Image_Options options;
    options.path = given["image"];
    return checked<py::value_error>([&] {
      try {
        const py::gil_scoped_release unlocked;
        return open_image_option(options);
      } catch (const Cli_Error& error) {
        // The lock is held again here, and checked lets this exception pass because it catches
        // only Cli_Error.
        PyErr_SetString(PyExc_OSError, error.what());
        throw py::error_already_set();
      }
    });
  }
  given["image"] = "the array";
  return image_from_array(py::array::ensure(source));
}

}  // namespace orlenta::python
