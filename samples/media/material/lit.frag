// The sample's lit material: a quarter of the entity's colour everywhere, plus the first light's
// diffuse light by the angle it falls in at and its attenuation.
varying vec3 eyePosition;
varying vec3 eyeNormal;
void main() {
    vec3 toLight = gl_LightSource[0].position.xyz - eyePosition;
    float d = length(toLight);
    float attenuation = 1.0 / (gl_LightSource[0].constantAttenuation +
                               gl_LightSource[0].linearAttenuation * d +
                               gl_LightSource[0].quadraticAttenuation * d * d);
    float lambert = max(dot(normalize(eyeNormal), toLight / d), 0.0);
    vec3 light = vec3(0.25) + gl_LightSource[0].diffuse.rgb * lambert * attenuation;
    gl_FragColor = vec4(min(gl_Color.rgb * light, vec3(1.0)), gl_Color.a);
}
