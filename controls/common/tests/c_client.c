/* A plain C program that uses a control library the way other programs do: through the
 * exported class object, IClassFactory and IDispatch, with only the public C header. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "comlite/comlite.h"

/* Counts of checks that held and failed; the exit status at the end comes from failed alone. */
static int passed = 0;
static int failed = 0;

/* Records a result and goes on, so one failed check still lets every later check run and print its
   own message. */
static void check(int condition, const char* what) {
    if (condition) {
        ++passed;
    } else {
        ++failed;
        fprintf(stderr, "FAILED: %s\n", what);
    }
}

/* Must be the class the library serves; with any other value no factory comes back and main
   returns 1 at the null check below. */
static const CLSID kImageView = {
    0x858CB9FB, 0x21B3, 0x4557, {0x93, 0xE2, 0x3C, 0x41, 0xA4, 0x38, 0xE6, 0xCB}};

int main(void) {
    const char* bin = getenv("QUARVO_BIN_DIR");
    char path[4096];
    /* QUARVO_BIN_DIR selects the directory, otherwise the current one; snprintf cuts a longer path
       at 4096 bytes rather than overrunning. */
    snprintf(path, sizeof(path), "%s/QuarvoImageView.so", bin != NULL ? bin : ".");
    /* RTLD_LOCAL keeps the library's symbols out of the global namespace, so only what dlsym asks
       for is reached. */
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    LPFNGETCLASSOBJECT getClassObject;
    *(void**)&getClassObject = dlsym(library, "DllGetClassObject");
    check(getClassObject != NULL, "DllGetClassObject is exported");
    /* A C++ symbol of the shared frame must stay hidden; only the C entry points are meant to be
       visible to callers. */
    check(dlsym(library, "_ZN8controls6module13objectCreatedEv") == NULL,
          "the shared frame is not exported");

    IClassFactory* factory = NULL;
    HRESULT hr = getClassObject(&kImageView, &IID_IClassFactory, (void**)&factory);
    check(hr == S_OK && factory != NULL, "class object");
    if (factory == NULL) {
        return 1;
    }
    IDispatch* view = NULL;
    /* No outer object, so the control is created on its own and handed back as IDispatch. */
    hr = factory->lpVtbl->CreateInstance(factory, NULL, &IID_IDispatch, (void**)&view);
    check(hr == S_OK && view != NULL, "CreateInstance");
    /* Only the instance is needed from here on, so the factory is released right after creating
       it. */
    factory->lpVtbl->Release(factory);
    if (view == NULL) {
        return 1;
    }

    /* Dispatch identifier by name, ignoring case. */
    BSTR name = SysAllocStringUtf8("backcolor", -1);
    DISPID id = 0;
    /* The name is passed all lowercase, so 0x10 coming back shows the lookup ignores case. */
    hr = view->lpVtbl->GetIDsOfNames(view, &IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    check(hr == S_OK && id == 0x10, "GetIDsOfNames(backcolor)");
    SysFreeString(name);

    /* Property get of the default back colour (the system button face). */
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none = {NULL, NULL, 0, 0};
    hr = view->lpVtbl->Invoke(view, id, &IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, NULL,
                              NULL);
    check(hr == S_OK && result.vt == VT_UI4 && result.ulVal == GetSysColor(COLOR_BTNFACE),
          "BackColor default");

    /* Property put with a coerced argument: the text "2.5" becomes CenterX 2.5. */
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringUtf8("2.5", -1);
    DISPID named = DISPID_PROPERTYPUT;
    /* A property put needs the single argument named DISPID_PROPERTYPUT; one argument, one named. */
    DISPPARAMS put = {&value, &named, 1, 1};
    hr = view->lpVtbl->Invoke(view, 0x12, &IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, NULL, NULL,
                              NULL);
    check(hr == S_OK, "CenterX put");
    /* Frees the BSTR once the call has returned. */
    VariantClear(&value);
    hr = view->lpVtbl->Invoke(view, 0x12, &IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, NULL,
                              NULL);
    check(hr == S_OK && result.vt == VT_R8 && result.dblVal == 2.5, "CenterX get");

    /* An unknown member. */
    hr = view->lpVtbl->Invoke(view, 0x7777, &IID_NULL, 0, DISPATCH_METHOD, &none, NULL, NULL, NULL);
    check(hr == DISP_E_MEMBERNOTFOUND, "unknown member");

    /* Zero means nothing else still holds the control. */
    check(view->lpVtbl->Release(view) == 0, "last Release");
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
